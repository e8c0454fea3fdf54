/*
 * Checks addresses against a short list of schemes and opens the accepted ones with the shell.
 * handleMessage picks the request by its prefix, and both requests go through isLaunchable. The
 * "canLaunch:" answer rests on that check alone, while "launch:" also needs a valid conversion to
 * UTF-16 and a successful shell call.
 */
#include "url_launcher_plugin.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace {

constexpr char kChannel[] = "quillmere/url_launcher";
constexpr std::string_view kCanLaunch = "canLaunch:";
constexpr std::string_view kLaunch = "launch:";

// Only web and mail addresses are opened: anything else handed to the shell
// (a file path, a program, another registered scheme) could run code.
bool isLaunchable(std::string_view url)
{
    constexpr std::array<std::string_view, 3> schemes{"http://", "https://", "mailto:"};
    for (std::string_view scheme : schemes) {
        // A bare scheme such as "mailto:" is refused. The test also keeps std::equal from reading
        // past the end of url.
        if (url.size() <= scheme.size())
            continue;
        const bool sameScheme = std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        });
        // Refuses spaces and control characters anywhere in the address; bytes of non-ASCII UTF-8
        // are 0x80 or more and pass.
        const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
            return static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
        });
        if (sameScheme && printable)
            return true;
    }
    return false;
}

std::wstring toWide(std::string_view text)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

bool launch(std::string_view url)
{
    // Checked here as well, since a launch request can come without a canLaunch before it.
    if (!isLaunchable(url))
        return false;
    const std::wstring wide = toWide(url);
    // The address is not empty at this point, so an empty result means the conversion failed.
    if (wide.empty())
        return false;
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    return result > 32;
}

void reply(VeskReplyRef to, bool answer)
{
    const std::string_view text = answer ? "true" : "false";
    VeskReplySend(to, text.data(), text.size());
}

void handleMessage(void*, const char* message, size_t length, VeskReplyRef to)
{
    const std::string_view request(message, length);
    if (request.substr(0, kCanLaunch.size()) == kCanLaunch)
        reply(to, isLaunchable(request.substr(kCanLaunch.size())));
    else if (request.substr(0, kLaunch.size()) == kLaunch)
        reply(to, launch(request.substr(kLaunch.size())));
}

} // namespace

void UrlLauncherPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar)
{
    VeskPluginRegistrarSetMessageHandler(registrar, kChannel, handleMessage, nullptr);
}
