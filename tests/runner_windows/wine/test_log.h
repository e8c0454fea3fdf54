#pragma once
// One line at a time appended to the file named by VESK_TEST_LOG. Only
// kernel32 calls, so it is safe from DllMain too.

#include <windows.h>

#include <string>
#include <string_view>

namespace vesk::test {

inline std::wstring logPath()
{
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"VESK_TEST_LOG", path, DWORD(std::size(path)));
    return length > 0 && length < std::size(path) ? std::wstring(path, length) : std::wstring();
}

inline void logLine(std::string_view line)
{
    const std::wstring path = logPath();
    if (path.empty())
        return;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string text(line);
    text.push_back('\n');
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

inline std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

} // namespace vesk::test
