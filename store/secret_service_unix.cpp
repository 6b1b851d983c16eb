#include "store/secret_service.h"

#include <QFileInfo>
#include <QLibrary>

namespace kamora::secret_service {

namespace {

// Beside the programs' private tools: <prefix>/lib/kamora-bot, found from
// the program's own folder <prefix>/bin. A build tree has the same layout
// (its programs one folder below the top).
QString ModulePath() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(program).absolutePath() +
           QStringLiteral("/../" KAMORA_PRIVATE_LIB_DIR "/libkamora-keyring.so");
}

struct Module {
    ReadFunction read = nullptr;
    WriteFunction write = nullptr;
    DefaultFunction defaultCollection = nullptr;
};

// Loaded once, on first use, and never unloaded: D-Bus keeps threads and
// handlers of its own that must not lose their code.
const Module& TheModule() {
    static const Module module = [] {
        QLibrary library(ModulePath());
        Module loaded;
        if (!library.load()) {
            qWarning("The keyring module cannot be loaded: %s", qPrintable(library.errorString()));
            return loaded;
        }
        loaded.read = reinterpret_cast<ReadFunction>(library.resolve(kReadSymbol));
        loaded.write = reinterpret_cast<WriteFunction>(library.resolve(kWriteSymbol));
        loaded.defaultCollection =
            reinterpret_cast<DefaultFunction>(library.resolve(kDefaultSymbol));
        if (!loaded.read || !loaded.write || !loaded.defaultCollection) {
            qWarning("The keyring module %s is not of this version",
                     qPrintable(library.fileName()));
            return Module{};
        }
        return loaded;
    }();
    return module;
}

}  // namespace

Lookup Read(const QString& service, const QString& key, int timeoutMs, QByteArray& data) {
    const Module& module = TheModule();
    return module.read ? module.read(service, key, timeoutMs, &data) : Lookup::Unreachable;
}

bool Write(const QString& service, const QString& key, int timeoutMs, const QByteArray& data) {
    const Module& module = TheModule();
    return module.write && module.write(service, key, timeoutMs, &data);
}

DefaultCollection FindDefaultCollection(int timeoutMs) {
    const Module& module = TheModule();
    return module.defaultCollection ? module.defaultCollection(timeoutMs)
                                    : DefaultCollection::Unknown;
}

}  // namespace kamora::secret_service
