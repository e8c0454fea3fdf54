/*
 * Answers a connectivity query by walking the system's adapter list and reducing it to one word.
 * The registration function ties handleMessage to the channel, and each "check" makes a fresh
 * query, with no state kept between messages. A failed query gives the same answer as having no
 * network.
 */
#include "connectivity_plugin.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kChannel[] = "quillmere/connectivity";

// The kind of the best interface that is up: wifi before ethernet before any
// other; loopback and tunnels do not count as a network.
std::string currentConnectivity()
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    // When the buffer is too small, the call stores the needed size in size and the next round
    // grows the buffer to it. The list can grow between two calls, hence more than one retry, but
    // the loop ends after three.
    for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        status = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (status != NO_ERROR)
        return "none";
    bool wifi = false;
    bool ethernet = false;
    bool other = false;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        // An adapter that is up but has no unicast address does not count.
        if (adapter->OperStatus != IfOperStatusUp || !adapter->FirstUnicastAddress)
            continue;
        switch (adapter->IfType) {
        case IF_TYPE_SOFTWARE_LOOPBACK:
        case IF_TYPE_TUNNEL:
            break;
        case IF_TYPE_IEEE80211:
            wifi = true;
            break;
        case IF_TYPE_ETHERNET_CSMACD:
            ethernet = true;
            break;
        default:
            other = true;
            break;
        }
    }
    // Chosen only after the whole list is seen, so the adapters' order does not matter.
    return wifi ? "wifi" : ethernet ? "ethernet" : other ? "other" : "none";
}

void handleMessage(void*, const char* message, size_t length, VeskReplyRef reply)
{
    if (std::string_view(message, length) != "check")
        return;
    const std::string answer = currentConnectivity();
    VeskReplySend(reply, answer.data(), answer.size());
}

} // namespace

void ConnectivityPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar)
{
    VeskPluginRegistrarSetMessageHandler(registrar, kChannel, handleMessage, nullptr);
}
