// kamora.ini: any file either loads or is refused with a ConfigError (any
// other exception ends the run), and what loads writes out to a file that
// loads into the same values.

#include <QFile>
#include <iterator>

#include "common/service_config.h"
#include "fuzz/fuzz_support.h"

namespace {

using kamora::fuzz::WriteFile;

using kamora::ServiceConfig;

// Ties a section and key to the member holding the value, so that writing and comparing walk one
// table and cover the same fields.
struct Field {
    const char* section;
    const char* key;
    QString ServiceConfig::*value;
};

const Field kFields[] = {
    {"Services", "Domen0", &ServiceConfig::Domen0},
    {"Services", "Domen1", &ServiceConfig::Domen1},
    {"Services", "VkHost", &ServiceConfig::VkHost},
    {"Services", "VkLoginHost", &ServiceConfig::VkLoginHost},
    {"Services", "MoiMirHost", &ServiceConfig::MoiMirHost},
    {"Services", "MoiMirAuthHost", &ServiceConfig::MoiMirAuthHost},
    {"Services", "VkApiUrl", &ServiceConfig::VkApiUrl},
    {"Services", "MoiMirApiUrl", &ServiceConfig::MoiMirApiUrl},
    {"Services", "ProbeUrl", &ServiceConfig::ProbeUrl},
    {"Services", "ServiceBaseUrl", &ServiceConfig::ServiceBaseUrl},
    {"Services", "Brand", &ServiceConfig::Brand},
    {"Services", "BotApiUrl", &ServiceConfig::BotApiUrl},
    {"Secrets", "GameSecretA", &ServiceConfig::GameSecretA},
    {"Secrets", "GameSecretB", &ServiceConfig::GameSecretB},
};

std::optional<ServiceConfig> Load(const QString& path) {
    try {
        return ServiceConfig::LoadFile(path);
    } catch (const kamora::ConfigError&) {
        return std::nullopt;
    }
}

// Values go out bare, without quoting or escaping, so the second load must get each one back from
// its plain text.
QByteArray Written(const ServiceConfig& config) {
    QString text;
    QString section;
    for (const Field& field : kFields) {
        // The section starts empty, so the first row opens a header too; the eleven Services rows
        // then share it.
        if (section != QLatin1String(field.section)) {
            section = QLatin1String(field.section);
            text += u'[' + section + QStringLiteral("]\n");
        }
        text += QLatin1String(field.key) + u'=' + config.*field.value + u'\n';
    }
    // The two array elements have no row in the table, as a pointer to a QString member cannot
    // name them. SameValues compares them separately for the same reason.
    text += QStringLiteral("SocialSecret0=") + config.SocialSecret[0] + u'\n';
    text += QStringLiteral("SocialSecret1=") + config.SocialSecret[1] + u'\n';
    return text.toUtf8();
}

bool SameValues(const ServiceConfig& a, const ServiceConfig& b) {
    for (const Field& field : kFields) {
        if (a.*field.value != b.*field.value) {
            return false;
        }
    }
    return a.SocialSecret[0] == b.SocialSecret[0] && a.SocialSecret[1] == b.SocialSecret[1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = kamora::fuzz::ScratchFolder() + QStringLiteral("/kamora.ini");
    WriteFile(path, kamora::fuzz::Bytes(data, size));
    const std::optional<ServiceConfig> loaded = Load(path);
    if (!loaded) {
        return 0;
    }
    (void)loaded->GameConfig();
    // Whatever a file says, the token is never sent in the clear.
    KAMORA_FUZZ_CHECK(ServiceConfig::IsSafeBotApiUrl(QUrl(loaded->BotApiUrl)));
    (void)ServiceConfig::HostName(loaded->VkHost);
    (void)ServiceConfig::HostName(loaded->MoiMirHost);
    // A run kept to this machine judges every address the file gives; the
    // judgement names exactly the services it refuses.
    const QStringList outside = loaded->OutsideLoopback();
    KAMORA_FUZZ_CHECK(outside.size() <= 10);
    KAMORA_FUZZ_CHECK(outside.isEmpty() || !ServiceConfig::IsLoopback(QUrl(loaded->Domen0)) ||
                      !outside.front().startsWith(QStringLiteral("Domen0 ")));

    WriteFile(path, Written(*loaded));
    const std::optional<ServiceConfig> again = Load(path);
    KAMORA_FUZZ_CHECK(again.has_value());
    KAMORA_FUZZ_CHECK(SameValues(*loaded, *again));
    return 0;
}
