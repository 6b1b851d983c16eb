#pragma once
// A kamora.ini whose services all lie on this machine, at a port where
// nothing listens: for a test that starts a program but needs no world (a
// program without one would take the built-in addresses, and a test keeps to
// this machine).

#include <QByteArray>

namespace kamora::test {

inline QByteArray NowhereKamoraIni() {
    QByteArray ini = "[Services]\n";
    for (const char* key : {"Domen0", "Domen1", "VkHost", "VkLoginHost", "MoiMirHost",
                            "MoiMirAuthHost", "VkApiUrl", "MoiMirApiUrl", "ProbeUrl"}) {
        ini += QByteArray(key) + "=http://127.0.0.1:9\n";
    }
    return ini + "ServiceBaseUrl=http://127.0.0.1:9/\n";
}

}  // namespace kamora::test
