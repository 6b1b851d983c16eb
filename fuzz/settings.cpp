// options.ini on disk: the reads on any file content, and each kind of write
// read back with the other lines kept; a file that is no settings file is
// left untouched.

#include <QDate>
#include <QDateTime>
#include <QFile>

#include "common/day_time.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/ini_checks.h"
#include "store/settings.h"

namespace {

using kamora::fuzz::ReadFile;
using kamora::fuzz::WriteFile;

using kamora::Settings;
using kamora::fuzz::IniWrite;

QDate DateOf(FuzzedDataProvider& in) {
    return QDate::fromJulianDay(
        in.ConsumeIntegralInRange(QDate(1, 1, 1).toJulianDay(), QDate(9999, 12, 31).toJulianDay()));
}

// What a write puts in: drawn before the file takes the rest of the input.
struct Written {
    int kind;
    int number;
    bool flag;
    QDateTime when;
};

Written TakeWritten(FuzzedDataProvider& in) {
    Written w;
    w.kind = in.ConsumeIntegralInRange(0, 4);
    w.number = in.ConsumeIntegral<int>();
    w.flag = in.ConsumeBool();
    const QDate date = DateOf(in);
    w.when =
        QDateTime(date, QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(0, 86399999)));
    return w;
}

// One write of the kind the input picks, then its value read back. Names that
// are not clean are still written: the other lines must stay whatever the
// names are.
void WriteAndReadBack(Settings& settings, const IniWrite& w, const Written& v, bool clean,
                      bool unicode) {
    switch (v.kind) {
        case 0:
            settings.WriteString(w.section, w.key, w.value);
            if (clean && kamora::fuzz::IsCleanValue(w.value, unicode)) {
                KAMORA_FUZZ_CHECK(settings.ReadString(w.section, w.key, {}) == w.value.left(2047));
            }
            break;
        case 1:
            settings.WriteInteger(w.section, w.key, v.number);
            KAMORA_FUZZ_CHECK(!clean ||
                              settings.ReadInteger(w.section, w.key, ~v.number) == v.number);
            break;
        case 2:
            settings.WriteBool(w.section, w.key, v.flag);
            KAMORA_FUZZ_CHECK(!clean || settings.ReadBool(w.section, w.key, !v.flag) == v.flag);
            break;
        case 3:
            settings.WriteDate(w.section, w.key, v.when.date());
            KAMORA_FUZZ_CHECK(!clean || settings.ReadDate(w.section, w.key, {}) == v.when.date());
            break;
        default:
            settings.WriteDateTime(w.section, w.key, v.when);
            KAMORA_FUZZ_CHECK(!clean || settings.ReadString(w.section, w.key, {}) ==
                                            kamora::DateTimeText(v.when));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    IniWrite w;
    w.section = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(24));
    w.key = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(24));
    w.value = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(64));
    const Written written = TakeWritten(in);
    const QByteArray file = kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>());

    const QString path = kamora::fuzz::ScratchFolder() + QStringLiteral("/options.ini");
    WriteFile(path, file);
    Settings settings(path);
    KAMORA_FUZZ_CHECK(settings.ReadString(w.section, w.key, {}).size() <= 2047);
    (void)settings.ReadInteger(w.section, w.key, 0);
    (void)settings.ReadBool(w.section, w.key, false);
    (void)settings.ReadDate(w.section, w.key, {});

    // A file that is no settings file (binary, UTF-16) is read as empty and
    // never written into.
    if (settings.Problem()) {
        KAMORA_FUZZ_CHECK(settings.ReadString(w.section, w.key, QStringLiteral("d")) ==
                          QStringLiteral("d"));
        bool refused = false;
        try {
            settings.WriteInteger(w.section, w.key, written.number);
        } catch (const kamora::SettingsWriteError&) {
            refused = true;
        }
        KAMORA_FUZZ_CHECK(refused && ReadFile(path) == file);
        return 0;
    }
    const bool unicode = kamora::fuzz::UnicodeIni(file);
    WriteAndReadBack(settings, w, written, kamora::fuzz::IsCleanName(w, unicode), unicode);
    // Whatever was written, the file stays one that the program reads.
    KAMORA_FUZZ_CHECK(!settings.Problem());
    KAMORA_FUZZ_CHECK(!kamora::fuzz::IsOneLine(w) ||
                      kamora::fuzz::KeepsOtherLines(file, ReadFile(path)));
    return 0;
}
