/*
 * Handles share requests by placing the text after the prefix on the clipboard. handleMessage
 * strips the prefix, toWide converts the rest to UTF-16, and copyToClipboard hands it to the
 * system. The registrar doubles as the handler's context, because the window that opens the
 * clipboard is looked up from it.
 */
#include "share_plugin.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kChannel[] = "quillmere/share";
constexpr std::string_view kShare = "share:";

std::wstring toWide(std::string_view text)
{
    if (text.empty())
        return {};
    // The first call only measures. Invalid UTF-8 makes it return 0, which ends in an empty text.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// The desktop has no share sheet that a plain Win32 program can open without
// the WinRT runtime, so the shared text goes to the clipboard, from where the
// user pastes it wherever they meant to share it.
bool copyToClipboard(HWND owner, const std::wstring& text)
{
    if (!OpenClipboard(owner))
        return false;
    bool copied = false;
    if (EmptyClipboard()) {
        // CF_UNICODETEXT needs the terminating zero, so "hi" takes 6 bytes.
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* target = GlobalLock(memory)) {
                std::memcpy(target, text.c_str(), bytes);
                GlobalUnlock(memory);
                copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            // After a successful SetClipboardData the system owns the memory and it must not be
            // freed here; after a failure it is still ours.
            if (!copied)
                GlobalFree(memory);
        }
    }
    CloseClipboard();
    return copied;
}

void handleMessage(void* registrar, const char* message, size_t length, VeskReplyRef reply)
{
    const std::string_view request(message, length);
    if (request.substr(0, kShare.size()) != kShare)
        return;
    const std::wstring text = toWide(request.substr(kShare.size()));
    // An empty or invalid text answers "failed" before the clipboard is opened, so its old content
    // stays.
    const bool copied = !text.empty()
        && copyToClipboard(VeskPluginRegistrarGetViewHWND(static_cast<VeskPluginRegistrarRef>(registrar)), text);
    const std::string_view answer = copied ? "copied" : "failed";
    VeskReplySend(reply, answer.data(), answer.size());
}

} // namespace

void SharePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar)
{
    VeskPluginRegistrarSetMessageHandler(registrar, kChannel, handleMessage, registrar);
}
