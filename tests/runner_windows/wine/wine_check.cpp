// Runs Vesk.exe under wine with the test module and the stand-in window
// manager beside it, in a virtual desktop of a chosen size, at a chosen DPI and
// theme set through the registry, and checks what the module and the window
// manager logged and the exit code.
//
// vesk_wine_check <case>; the cases are the table at the bottom.

#include "runner/utils.h"
#include "runner/win32_window.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Wine shows the Unix root as drive Z: by default, so "/tmp/logs" becomes "Z:\tmp\logs". Bytes are
// widened one at a time, which suits ASCII paths.
std::wstring windowsPath(std::string_view unixPath)
{
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path.push_back(c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c)));
    return path;
}

// Turns the char8_t units of a u8 literal into the plain chars that hex takes.
std::string bytes(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

// Has to write bytes exactly as the module's log does, lowercase and high digit first: "p" is 0x70
// and gives "70". The unsigned loop variable keeps bytes from 0x80 up from becoming negative
// indexes.
std::string hex(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : text) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

// The defaults describe an ordinary run with the light theme at 96 dpi; a case sets only what
// differs.
struct Scenario {
    unsigned dpi = 96;
    // Without a value the registry entry is deleted, which is not the same as light.
    std::optional<DWORD> theme = 1;
    // In physical pixels, whatever the dpi.
    SIZE desktop{1920, 1040};
    // Folder below VESK_WINE_LAYOUTS that holds the Vesk.exe to start and also becomes its working
    // directory.
    const wchar_t* layout = L"layout";
    std::vector<std::wstring> arguments;
    // Inherited adds no creation flag, so Vesk shares whatever console the checker has.
    enum class Console { Inherited, Fresh, None } console = Console::Inherited;
};

// The exit code means something only when finished is true: after a timeout or a failed start it
// is still 0. The console text is filled in for Fresh runs only.
struct Run {
    DWORD exitCode = 0;
    bool finished = false;
    std::vector<std::string> log;
    std::string consoleText;
};

// Compares one finished Run with what a case expects. A failure is printed and remembered but does
// not stop the checks after it, so one run can report several.
class Checks {
public:
    explicit Checks(const Run& run) : m_run(run) {}

    void exitCode(DWORD expected)
    {
        // Asked first, because a run that was killed still has exit code 0 and would pass where 0
        // is expected.
        if (!m_run.finished)
            fail("Vesk did not finish in time");
        else if (m_run.exitCode != expected)
            fail("exit code " + std::to_string(m_run.exitCode) + ", expected " + std::to_string(expected));
    }

    // Each line appears, after the one before it.
    void inOrder(const std::vector<std::string>& lines)
    {
        // The search starts at the top for each call, so two calls say nothing about the order
        // between their lines. Other lines may stand in between: a log of A, B, C satisfies A, C
        // but not C, A.
        size_t at = 0;
        for (const std::string& line : lines) {
            while (at < m_run.log.size() && m_run.log[at] != line)
                ++at;
            // Stops at the first miss: the log is used up, so the lines after it would be reported
            // as missing too.
            if (at == m_run.log.size()) {
                fail("missing, or out of order: \"" + line + "\"");
                return;
            }
            // Steps past the match, so a line expected twice has to be logged twice.
            ++at;
        }
    }

    void consoleShows(const std::string& text)
    {
        // Screen rows follow one another without line breaks, so a text that wraps at the edge of
        // the console is still found.
        if (m_run.consoleText.find(text) == std::string::npos)
            fail("the console does not show \"" + text + "\"");
    }

    void noLineStartingWith(const std::string& prefix)
    {
        for (const std::string& line : m_run.log)
            if (line.rfind(prefix, 0) == 0)
                fail("unexpected: \"" + line + "\"");
    }

    // Passes at the first log line equal to a candidate. The list must not be empty, since its
    // first entry is quoted in the failure.
    void oneOf(const std::vector<std::string>& lines)
    {
        for (const std::string& line : m_run.log)
            for (const std::string& candidate : lines)
                if (line == candidate)
                    return;
        fail("none of the expected lines, first: \"" + lines.front() + "\"");
    }

    void fail(const std::string& what)
    {
        m_failed = true;
        std::printf("FAIL: %s\n", what.c_str());
    }

    bool failed() const { return m_failed; }

    void dumpLog() const
    {
        std::printf("--- log (%zu lines)\n", m_run.log.size());
        for (const std::string& line : m_run.log)
            std::printf("  %s\n", line.c_str());
    }

private:
    // Held by reference, so the Run has to outlive this object.
    const Run& m_run;
    bool m_failed = false;
};

void setDword(const wchar_t* key, const wchar_t* name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof(value));
}

void setText(const wchar_t* key, const wchar_t* name, const std::wstring& value)
{
    // The size is in bytes and counts the terminator: "1920x1040" has 9 characters and is written
    // as 20 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// The registry entry and the start of the process must use the same name, or the desktop would not
// get the size set for it. Case names are ASCII, so widening each char is enough.
std::wstring desktopName(const std::string& caseName)
{
    return L"vesk-" + std::wstring(caseName.begin(), caseName.end());
}

// Has to run before Vesk is started. Each setting is written or deleted on every run, so what an
// earlier case left behind does not carry over.
void prepareRegistry(const std::string& name, const Scenario& scenario)
{
    // Read by wine when a process starts: the system DPI, and so each monitor's.
    setDword(L"Control Panel\\Desktop", L"LogPixels", scenario.dpi);
    if (scenario.theme)
        setDword(kThemeKey, L"AppsUseLightTheme", *scenario.theme);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemeKey, L"AppsUseLightTheme");
    // The stand-in dwmapi.dll beside Vesk.exe is loaded instead of wine's own.
    setText(L"Software\\Wine\\AppDefaults\\Vesk.exe\\DllOverrides", L"dwmapi", L"native");
    // A virtual desktop of its own per case: its size is the work area.
    const std::wstring desktop = desktopName(name);
    // The value is width, "x", height, such as "1920x1040".
    setText(L"Software\\Wine\\Explorer\\Desktops", desktop.c_str(),
            std::to_wstring(scenario.desktop.cx) + L"x" + std::to_wstring(scenario.desktop.cy));
}

// Quoted so that CommandLineToArgvW gives the argument back unchanged.
std::wstring quoted(const std::wstring& argument)
{
    // Backslashes are special only in front of a quote, so they are counted and written out once
    // the next character is known.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A quote needs the backslashes before it doubled and one more to escape itself: none
        // becomes one, one becomes three. Before other characters they stay as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// Everything on the screen buffer of this process's console, as UTF-8.
std::string consoleText()
{
    // Opened by name, so it is the console the checker is attached to now, even if its standard
    // output goes elsewhere.
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        return {};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::wstring text;
    if (GetConsoleScreenBufferInfo(screen, &info)) {
        // Covers the whole buffer and not just the visible part: 80 columns by 25 rows would be
        // 2000 characters.
        text.resize(size_t(info.dwSize.X) * size_t(info.dwSize.Y));
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text.data(), DWORD(text.size()), COORD{0, 0}, &read);
        // Cuts the text to what was read; if the call fails that is 0 and the text ends up empty.
        text.resize(read);
    }
    CloseHandle(screen);
    std::string utf8;
    // Characters from 0x80 up become '?', which is enough for the ASCII texts the cases look for.
    for (wchar_t c : text)
        utf8.push_back(c < 0x80 ? char(c) : '?');
    return utf8;
}

// A file that cannot be opened gives no lines, so checks that expect a line fail, while checks for
// an absent line pass.
std::vector<std::string> readLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    size_t start = 0;
    // Takes only text that ends in a newline, as each logged line does: "a\nb\n" gives "a" and "b"
    // with no empty line after them.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Runs one scenario from start to end: registry, log file and environment first, because Vesk and
// its module read them once running, then the process, and last the log. If Vesk cannot be
// started, the Run comes back unfinished with an empty log.
Run runVesk(const std::string& name, const Scenario& scenario)
{
    prepareRegistry(name, scenario);
    const std::wstring folder = windowsPath(VESK_WINE_LAYOUTS) + L"\\" + scenario.layout;
    const std::wstring logFile = windowsPath(VESK_WINE_LOGS) + L"\\" + std::wstring(name.begin(), name.end()) + L".log";
    CreateDirectoryW(windowsPath(VESK_WINE_LOGS).c_str(), nullptr);
    // The log is only ever appended to, so lines from an earlier run could satisfy this one's
    // checks.
    DeleteFileW(logFile.c_str());
    // Set in the checker itself; Vesk inherits it because CreateProcessW is given no environment
    // block.
    SetEnvironmentVariableW(L"VESK_TEST_LOG", logFile.c_str());

    const std::wstring executable = folder + L"\\Vesk.exe";
    // The executable comes first, as the C runtime and CommandLineToArgvW take the first word for
    // the program.
    std::wstring commandLine = quoted(executable);
    for (const std::wstring& argument : scenario.arguments)
        commandLine += L" " + quoted(argument);

    Run run;
    // A child would share the checker's desktop; it gets the case's own, which
    // wine makes on first use with the size set for it in the registry.
    std::wstring desktop = desktopName(name);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // The field takes a non-const pointer, so the name lives in a local string that lasts beyond
    // the call.
    startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION process{};
    // Fresh: as if started from a terminal, on a console of the checker's own
    // that it can read back. None: as if started from the desktop.
    if (scenario.console == Scenario::Console::Fresh) {
        // A process can have only one console, and AllocConsole fails while the old one is
        // attached.
        FreeConsole();
        AllocConsole();
    }
    const DWORD flags = scenario.console == Scenario::Console::None ? DETACHED_PROCESS : 0;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, folder.c_str(),
                        &startup, &process)) {
        std::printf("FAIL: cannot start %ls (error %lu)\n", executable.c_str(), GetLastError());
        return run;
    }
    // Waits for up to a minute, so a Vesk that hangs cannot block the checker for good.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        run.finished = true;
        GetExitCodeProcess(process.hProcess, &run.exitCode);
    } else {
        // Finished stays false, so the check reports the timeout and the 99 is never looked at.
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Read after the wait, because the module logs its last line while it is being unloaded.
    run.log = readLines(logFile);
    // The checker is still attached to this console, so the text stays readable after Vesk has
    // ended.
    if (scenario.console == Scenario::Console::Fresh)
        run.consoleText = consoleText();
    return run;
}

// What every run that starts and is closed normally shows.
void expectNormalRun(Checks& check)
{
    check.exitCode(0);
    // The line "module unloaded" is written when the module is freed while the process still runs;
    // the variant for process exit must not appear.
    check.inOrder({"closing", "module unloaded"});
    check.noLineStartingWith("module unloaded at exit");
}

// The name is also the command line argument, the log file's name and part of the desktop's name,
// so it has to be unique and valid in a file name.
struct Case {
    const char* name;
    Scenario scenario;
    std::function<void(Checks&)> check;
};

// WideToUtf8 against the system's own strict conversion.
bool checkConversion()
{
    std::wstring longText(40000, L'a');
    // With the pair this is 32768 units, as wchar_t has 16 bits on Windows. The cut at 32767
    // leaves only the high half, which the strict conversion refuses.
    std::wstring cutInPair(32766, L'b');
    cutInPair += L"\U0001F600";
    const std::vector<std::wstring> texts{L"", L"plain", L"\u00DCn\u00EFc\u00F8d\u00E9 \u0E44\u0E17\u0E22", L"\U0001F600",
                                          std::wstring(1, wchar_t(0xD800)), std::wstring(1, wchar_t(0xDC00)),
                                          std::wstring(L"a") + wchar_t(0xDC00) + L"b", longText, cutInPair};
    bool ok = true;
    for (const std::wstring& text : texts) {
        // The system has no such limit, so the cut is made here to compare like with like.
        const int length = int(text.size() > 32767 ? 32767 : text.size());
        std::string expected;
        // A length of 0 is an error to WideCharToMultiByte, so empty text skips the call. Refused
        // text gives size 0 as well, and in both cases the expected result stays empty.
        const int size = length ? WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0,
                                                      nullptr, nullptr)
                                : 0;
        if (size > 0) {
            expected.resize(size_t(size));
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, expected.data(), size, nullptr,
                                nullptr);
        }
        const std::string converted = WideToUtf8(text.c_str());
        if (converted != expected) {
            ok = false;
            std::printf("FAIL: %zu units: WideToUtf8 gave %zu bytes, the system %zu\n", text.size(), converted.size(),
                        expected.size());
        }
    }
    if (!WideToUtf8(nullptr).empty()) {
        ok = false;
        std::printf("FAIL: an absent text did not give the empty text\n");
    }
    return ok;
}

// The icon group, the manifest and the version block of Vesk.exe.
bool checkResources()
{
    const std::wstring executable = windowsPath(VESK_WINE_LAYOUTS) + L"\\layout\\Vesk.exe";
    bool ok = true;
    auto fail = [&ok](const std::string& what) {
        ok = false;
        std::printf("FAIL: %s\n", what.c_str());
    };
    // Mapped as data: the resources can be read without running any code of Vesk.exe or loading
    // the DLLs it imports.
    HMODULE image = LoadLibraryExW(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image) {
        std::printf("FAIL: cannot open %ls\n", executable.c_str());
        return false;
    }
    // Gives an empty view for a resource that does not exist. The view points into the mapped
    // image, so it must not be used after FreeLibrary.
    auto resource = [image](LPCWSTR name, LPCWSTR type) -> std::string_view {
        HRSRC found = FindResourceW(image, name, type);
        HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
        const void* data = loaded ? LockResource(loaded) : nullptr;
        return data ? std::string_view(static_cast<const char*>(data), SizeofResource(image, found)) : std::string_view();
    };
    // GRPICONDIR: reserved, type, then the number of images.
    const std::string_view icons = resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    // The number of images is a 16-bit little-endian value at offset 4, so seven is the bytes 7,
    // 0. The size is tested first to keep the reads within the data.
    if (icons.size() < 6 || static_cast<unsigned char>(icons[4]) != 7 || icons[5] != 0)
        fail("icon group 101 does not hold seven images");
    // Copied, and searched as plain text, so the parts below must match in spelling and quotes.
    // Resource 1 of this type is the manifest Windows applies to an executable.
    const std::string manifest(resource(MAKEINTRESOURCEW(1), RT_MANIFEST));
    for (const char* part : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        if (manifest.find(part) == std::string::npos)
            fail(std::string("the manifest lacks ") + part);
    FreeLibrary(image);

    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(executable.c_str(), &unused);
    std::string version(size, '\0');
    // A size of 0 means there is no version block, and the test for it keeps the second call from
    // running on an empty buffer.
    if (!size || !GetFileVersionInfoW(executable.c_str(), 0, size, version.data())) {
        fail("no version block");
        return ok;
    }
    void* value = nullptr;
    UINT length = 0;
    // The entry is two 16-bit words, language and then code page, hence the length of 4. 1252 is
    // 0x04e4, and together they give the 040904e4 in the path below.
    if (!VerQueryValueW(version.data(), L"\\VarFileInfo\\Translation", &value, &length) || length != 4
        || static_cast<const WORD*>(value)[0] != 0x0409 || static_cast<const WORD*>(value)[1] != 1252)
        fail("the translation is not 0409 04e4");
    const std::vector<std::pair<const wchar_t*, std::wstring_view>> strings{
        {L"CompanyName", L"Vesk"}, {L"FileDescription", L"Vesk"}, {L"InternalName", L"Vesk"},
        {L"ProductName", L"Vesk"}, {L"OriginalFilename", L"Vesk.exe"}, {L"FileVersion", L"1.0.0+1"},
        {L"ProductVersion", L"1.0.0+1"}};
    for (const auto& [name, expected] : strings) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        // The value points into the version buffer and ends in a terminator, so it can be compared
        // as a string without using the length.
        const bool found = VerQueryValueW(version.data(), path.c_str(), &value, &length) && length > 0;
        if (!found || std::wstring_view(static_cast<const wchar_t*>(value)) != expected)
            fail("version string " + std::string(name, name + wcslen(name)) + " is not as shipped");
    }
    return ok;
}

// Win32Window in this process: class registration and its count, the hidden
// start, a failed OnCreate, closing with and without quit-on-close, the child.
bool checkWindowLifecycle()
{
    // The braces below are part of the test: objects are destroyed where a block ends, and the
    // checks after it look at what their destructors did.
    bool ok = true;
    // Records a failure and carries on, so one run reports all conditions that do not hold.
    auto expect = [&ok](bool condition, const char* what) {
        if (!condition) {
            ok = false;
            std::printf("FAIL: %s\n", what);
        }
    };
    auto classRegistered = [] {
        WNDCLASSW info{};
        return GetClassInfoW(GetModuleHandleW(nullptr), L"DESKTOP_APP_WINDOW", &info) != FALSE;
    };
    // Takes the quit message out of the queue, so a later check cannot mistake it for a new one.
    auto quitPosted = [] {
        MSG message;
        return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    };

    // Lets a test make OnCreate fail and count the calls of OnDestroy.
    class ProbeWindow : public Win32Window {
    public:
        bool createResult = true;
        int destroyCalls = 0;

    protected:
        bool OnCreate() override { return createResult; }
        void OnDestroy() override { ++destroyCalls; }
    };

    {
        ProbeWindow window;
        expect(window.Create(L"probe", {10, 10}, {400, 300}), "Create succeeds");
        HWND handle = window.GetHandle();
        expect(handle && !IsWindowVisible(handle), "the window starts hidden");
        expect(classRegistered(), "the class is registered by Create");

        // Starts out small and under the message-only parent, so the checks below can pass only if
        // AttachChild gives it a new parent and a new size.
        HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
        window.AttachChild(child);
        // Resized after the child is attached, so the child also has to follow a change of the
        // window's size.
        SetWindowPos(handle, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client = window.ClientArea();
        RECT childRect{};
        GetClientRect(child, &childRect);
        expect(GetParent(child) == handle, "the child is parented to the window");
        expect(childRect.right == client.right && childRect.bottom == client.bottom, "the child fills the client area");

        // Create itself runs Destroy first, so count from here.
        const int destroyCallsBefore = window.destroyCalls;
        // Sent, not posted, so the window is already gone when the next line looks.
        SendMessageW(handle, WM_CLOSE, 0, 0);
        expect(!IsWindow(handle) && !window.GetHandle(), "closing destroys the window");
        expect(window.destroyCalls == destroyCallsBefore + 1, "closing runs OnDestroy once");
        expect(!quitPosted(), "without quit-on-close no quit message is posted");
        // The handle is gone but the object is not: the class is kept by living objects, not by
        // open windows.
        expect(classRegistered(), "the class stays while the object lives");
    }
    expect(!classRegistered(), "the last object unregisters the class");

    {
        ProbeWindow first;
        ProbeWindow second;
        expect(first.Create(L"first", {10, 10}, {400, 300}) && second.Create(L"second", {20, 20}, {400, 300}),
               "two windows share the class");
        {
            ProbeWindow third;
            third.createResult = false;
            expect(!third.Create(L"third", {30, 30}, {400, 300}), "a failing OnCreate makes Create fail");
            // A failed Create leaves the handle in place; the window is destroyed together with
            // the object.
            HWND handle = third.GetHandle();
            expect(handle && IsWindow(handle) && !IsWindowVisible(handle), "after a failed OnCreate the window stays hidden");
            // Set just before the block ends, so the quit message checked next comes from the
            // destructor.
            third.SetQuitWhenClosed(true);
        }
        // This check also removes the message, so the one found below must come from the second
        // window.
        expect(quitPosted(), "destroying a window with quit-on-close posts the quit message");
        expect(classRegistered(), "the class stays while other objects live");

        second.SetQuitWhenClosed(true);
        SendMessageW(second.GetHandle(), WM_CLOSE, 0, 0);
        MSG message{};
        // Peeked directly and not through quitPosted, because the exit code is in wParam, which
        // that helper discards.
        expect(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.wParam == 0,
               "closing with quit-on-close posts quit with exit code 0");
    }
    expect(!classRegistered(), "the class is unregistered with the last object");
    return ok;
}

// Builds the table anew on each call. The scenarios named first are copied into it, and {} stands
// for the defaults.
std::vector<Case> cases()
{
    Scenario arguments;
    // The fourth argument has a lone surrogate and converts to empty text. Its place is kept, so
    // "last" is still argument 4.
    arguments.arguments = {L"plain", L"\u00DCn\u00EFc\u00F8d\u00E9 \u0E44\u0E17\u0E22", L"two words",
                           std::wstring(L"bro") + wchar_t(0xD800) + L"ken", L"last"};

    Scenario at144;
    at144.dpi = 144;
    // 1920x1200 in logical pixels, which leaves room around a 1280x820 window.
    at144.desktop = {2880, 1800};
    // Keeps the default desktop, whose 1040 physical pixels are only 693 logical ones, fewer than
    // the usual height of 820.
    Scenario at144Filling;
    at144Filling.dpi = 144;

    Scenario dark;
    dark.theme = 0;
    Scenario noTheme;
    noTheme.theme = std::nullopt;

    Scenario fromTerminal;
    fromTerminal.console = Scenario::Console::Fresh;
    Scenario fromDesktop;
    fromDesktop.console = Scenario::Console::None;

    Scenario missingModule;
    missingModule.layout = L"layout-nomodule";
    Scenario failingModule;
    failingModule.arguments = {L"fail-start"};

    return {
        {"arguments", arguments,
         [](Checks& check) {
             expectNormalRun(check);
             check.inOrder({"entry argc=5", "arg 0 hex=" + hex("plain"),
                            "arg 1 hex=" + hex(bytes(u8"\u00DCn\u00EFc\u00F8d\u00E9 \u0E44\u0E17\u0E22")),
                            "arg 2 hex=" + hex("two words"), "arg 3 hex=", "arg 4 hex=" + hex("last"),
                            "entry argv terminated=1"});
         }},
        {"no-arguments", {},
         [](Checks& check) {
             expectNormalRun(check);
             check.inOrder({"entry argc=0", "entry argv terminated=1"});
         }},
        {"placement-96", {},
         [](Checks& check) {
             expectNormalRun(check);
             // Logical and physical pixels are the same at 96 dpi: (1920 - 1280) / 2 = 320 and
             // (1040 - 820) / 2 = 110.
             check.inOrder({"dpi=96", "window x=320 y=110 width=1280 height=820 view fills client=1",
                            "min track width=420 height=680"});
         }},
        {"placement-144", at144,
         [](Checks& check) {
             expectNormalRun(check);
             // The logical placement is 320, 190 and 1280x820; times 1.5 that gives 480, 285 and
             // 1920x1230.
             check.inOrder({"dpi=144", "window x=480 y=285 width=1920 height=1230 view fills client=1",
                            "min track width=630 height=1020"});
         }},
        {"placement-144-fills-work-area", at144Filling,
         [](Checks& check) {
             expectNormalRun(check);
             // The height is 693 * 1.5 = 1039.5, cut to 1039, one pixel short of the desktop's
             // 1040.
             check.inOrder({"dpi=144", "window x=0 y=0 width=1920 height=1039 view fills client=1",
                            "min track width=630 height=1020"});
         }},
        {"hidden-until-first-frame", {},
         [](Checks& check) {
             expectNormalRun(check);
             // The module sees the window hidden at its entry and again while painting frame 1;
             // only then may it be shown.
             check.inOrder({"entry top-level exists=1 visible=0", "frame 1 top-level visible=0", "window shown",
                            "shown visible=1"});
         }},
        {"window-messages", at144,
         [](Checks& check) {
             expectNormalRun(check);
             // The rectangle sent with the DPI change has to be taken over unscaled, and the view
             // has to follow it.
             check.inOrder({"view parent is top-level=1", "focus on view=1", "top-level probe result=0x5eed",
                            "font change seen",
                            "after dpi change x=100 y=50 width=1000 height=1100 view fills client=1"});
         }},
        {"plugins", {},
         [](Checks& check) {
             expectNormalRun(check);
             // The answer depends on the machine the test runs on, so any of the four is accepted.
             check.oneOf({"connectivity=wifi", "connectivity=ethernet", "connectivity=other", "connectivity=none"});
             // The clipboard is compared as hex, which shows that the Thai letters came through
             // byte for byte.
             check.inOrder({"can launch https=true", "can launch file=false", "share=copied",
                            "clipboard hex=" + hex("Quillmere \xE0\xB8\x84\xE0\xB8\xB4\xE0\xB8\x94")});
         }},
        {"theme-dark", dark,
         [](Checks& check) {
             expectNormalRun(check);
             // The first call precedes the showing of the window, so it never appears with the
             // wrong title bar. The script then flips 0 to 1, and the second call turns dark mode
             // off.
             check.inOrder({"dwm attribute=20 value=1 size=4 top-level=1", "window shown",
                            "colourisation changed with theme value=1", "dwm attribute=20 value=0 size=4 top-level=1"});
         }},
        {"theme-light", {},
         [](Checks& check) {
             expectNormalRun(check);
             check.inOrder({"dwm attribute=20 value=0 size=4 top-level=1", "window shown",
                            "colourisation changed with theme value=0", "dwm attribute=20 value=1 size=4 top-level=1"});
         }},
        {"theme-missing", noTheme,
         [](Checks& check) {
             expectNormalRun(check);
             // The module installs the message hook itself here, so the showing is logged although
             // no window-manager call does it.
             check.inOrder({"window shown", "colourisation changed without a theme value"});
             check.noLineStartingWith("dwm attribute");
         }},
        {"console-from-terminal", fromTerminal,
         [](Checks& check) {
             expectNormalRun(check);
             // CONOUT$ opens inside Vesk, and the two texts show that both standard streams reach
             // that console.
             check.inOrder({"entry has console=1"});
             check.consoleShows("debug line on standard output");
             check.consoleShows("debug line on standard error");
         }},
        {"console-from-desktop", fromDesktop,
         [](Checks& check) {
             expectNormalRun(check);
             check.inOrder({"entry has console=0"});
         }},
        {"engine-without-module", missingModule,
         [](Checks& check) {
             check.exitCode(1);
             // The window was made (its title bar themed) but never shown.
             check.inOrder({"dwm attribute=20 value=0 size=4 top-level=1"});
             // The module logs its entry lines first thing, so none of them means that it never
             // ran.
             check.noLineStartingWith("entry");
             check.noLineStartingWith("window shown");
         }},
        {"engine-start-fails", failingModule,
         [](Checks& check) {
             check.exitCode(1);
             // The module is loaded, refuses to start and is freed again. No painter was set, so
             // no frame is drawn and the window stays hidden.
             check.inOrder({"entry argc=1", "entry failing", "module unloaded"});
             check.noLineStartingWith("frame");
             check.noLineStartingWith("window shown");
         }},
    };
}

} // namespace

// The exit code is 0 when the case passes, 1 when a check fails and 2 for a wrong call or an
// unknown case.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: vesk_wine_check <case>|conversion|resources|window-lifecycle\n");
        return 2;
    }
    const std::string name = argv[1];
    // These three names are handled before the table and do not start Vesk, so a table case with
    // one of them would never be reached.
    if (name == "conversion")
        return checkConversion() ? 0 : 1;
    if (name == "resources")
        return checkResources() ? 0 : 1;
    if (name == "window-lifecycle")
        return checkWindowLifecycle() ? 0 : 1;
    // The loop keeps the returned table alive until it ends, so the reference to the entry stays
    // valid during the run.
    for (const Case& entry : cases()) {
        if (name != entry.name)
            continue;
        // Declared before the Checks, which refers to it.
        const Run run = runVesk(name, entry.scenario);
        Checks check(run);
        entry.check(check);
        // The whole log is printed only for a failed case, to show what happened instead.
        if (check.failed())
            check.dumpLog();
        return check.failed() ? 1 : 0;
    }
    std::printf("unknown case %s\n", name.c_str());
    return 2;
}
