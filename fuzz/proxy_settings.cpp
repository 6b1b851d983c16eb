// The [Proxy] section of options.ini: any file content reads as a usable
// proxy, no proxy, or a problem, never as a proxy the network cannot take;
// a usable one written back reads the same, its password never in the clear.

#include <QRegularExpression>

#include "fuzz/fuzz_support.h"
#include "store/password_vault.h"
#include "store/proxy_settings.h"
#include "store/settings.h"

namespace {

bool Plain(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]*$"));
    return plain.match(text).hasMatch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file = kamora::fuzz::Bytes(data, size);
    const QString folder = kamora::fuzz::ScratchFolder();
    const QString path = folder + QStringLiteral("/options.ini");
    kamora::fuzz::WriteFile(path, file);
    kamora::Settings settings(path);
    static kamora::PasswordVault vault(kamora::PasswordVault::KeyStore::File,
                                       folder + QStringLiteral("/keys"));

    const kamora::ProxyReading reading = kamora::ReadAccountProxy(settings, vault);
    if (!reading.Usable()) {
        KAMORA_FUZZ_CHECK(!reading.proxy.Active());
        KAMORA_FUZZ_CHECK(!reading.problem.contains(u'\n'));
        return 0;
    }
    if (!reading.proxy.Active()) {
        return 0;
    }
    const kamora::AccountProxy& proxy = reading.proxy;
    KAMORA_FUZZ_CHECK(proxy.port != 0);
    KAMORA_FUZZ_CHECK(!proxy.host.isEmpty());
    KAMORA_FUZZ_CHECK(!proxy.host.contains(u' ') && !proxy.host.contains(u'/'));
    KAMORA_FUZZ_CHECK(proxy.password.isEmpty() || !proxy.user.isEmpty());

    if (Plain(proxy.host) && Plain(proxy.user) && Plain(proxy.password)) {
        kamora::WriteAccountProxy(settings, vault, proxy);
        const kamora::ProxyReading again = kamora::ReadAccountProxy(settings, vault);
        KAMORA_FUZZ_CHECK(again.Usable() && again.proxy == proxy && !again.passwordInClear);
        const QString stored =
            settings.ReadString(kamora::kProxySection, QStringLiteral("Password"), {});
        KAMORA_FUZZ_CHECK(proxy.password.isEmpty() ? stored.isEmpty()
                                                   : kamora::PasswordVault::LooksProtected(stored));
    }
    return 0;
}
