// The INI text model on any file: it gives back the bytes it read, a value
// written reads back, and a write touches one line.

#include "store/ini_text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/ini_checks.h"

namespace {

using kamora::IniText;
using kamora::fuzz::IniWrite;

IniWrite TakeWrite(FuzzedDataProvider& in) {
    IniWrite w;
    w.section = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(24));
    w.key = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(24));
    w.value = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(64));
    return w;
}

// Names are one when they differ only in letter case or in blanks around them.
bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const IniWrite write = TakeWrite(in);
    const IniWrite other = TakeWrite(in);
    const QByteArray file = kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>());

    IniText ini = IniText::FromBytes(file);
    KAMORA_FUZZ_CHECK(ini.ToBytes() == file);
    const std::optional<QString> otherBefore = ini.Value(other.section, other.key);
    (void)ini.Value(write.section, write.key);

    ini.SetValue(write.section, write.key, write.value);
    const QByteArray written = ini.ToBytes();
    KAMORA_FUZZ_CHECK(!kamora::fuzz::IsOneLine(write) ||
                      kamora::fuzz::KeepsOtherLines(file, written));
    const IniText reread = IniText::FromBytes(written);
    KAMORA_FUZZ_CHECK(reread.ToBytes() == written);

    const bool unicode = kamora::fuzz::UnicodeIni(file);
    if (kamora::fuzz::IsCleanName(write, unicode)) {
        if (kamora::fuzz::IsCleanValue(write.value, unicode)) {
            KAMORA_FUZZ_CHECK(ini.Value(write.section, write.key) == write.value);
            KAMORA_FUZZ_CHECK(reread.Value(write.section, write.key) == write.value);
        }
        if (kamora::fuzz::IsOneLine(write) &&
            (!SameName(other.section, write.section) || !SameName(other.key, write.key))) {
            KAMORA_FUZZ_CHECK(reread.Value(other.section, other.key) == otherBefore);
        }
    }
    return 0;
}
