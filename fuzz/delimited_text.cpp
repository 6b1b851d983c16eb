// The delimited-text rule (cutting and joining at a separator) and the
// name=value lookup over the items it cuts.

#include <algorithm>

#include "common/delimited_text.h"
#include "common/name_value.h"
#include "fuzz/fuzz_support.h"

namespace {

using kamora::CutDelimited;
using kamora::JoinDelimited;

// Separators are printable and not the quote.
QChar SeparatorOf(char16_t code) {
    return code <= 32 || code == u'"' ? QChar(u',') : QChar(code);
}

void CheckCutJoin(const QString& text, const QStringList& cut, QChar separator) {
    // Items that hold no NUL (the end of a text to the cutter) come back.
    QString clean = text;
    clean.remove(QChar(u'\0'));
    const QStringList items = clean.split(QChar(u'\x1f'));
    KAMORA_FUZZ_CHECK(CutDelimited(JoinDelimited(items, separator), separator) == items);
    KAMORA_FUZZ_CHECK(CutDelimited(JoinDelimited({}, separator), separator).isEmpty());

    // Whatever a text cuts into joins into a text that cuts into the same.
    KAMORA_FUZZ_CHECK(CutDelimited(JoinDelimited(cut, separator), separator) == cut);
}

void CheckNameValue(const QStringList& lines, const QString& name, const QString& value) {
    kamora::NameValueList list(lines);
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.Lines()[i].contains(u'=')) {
            continue;
        }
        const int first = list.IndexOfName(list.NameAt(i));
        KAMORA_FUZZ_CHECK(first >= 0 && first <= i);
        KAMORA_FUZZ_CHECK(list.Value(list.NameAt(i)) == list.ValueAt(first));
    }
    // An added line is found by its name unless an earlier one has it.
    if (!name.contains(u'=')) {
        const int earlier = list.IndexOfName(name);
        const QString expected = earlier >= 0 ? list.ValueAt(earlier) : value;
        list.Add(name, value);
        KAMORA_FUZZ_CHECK(list.Value(name) == expected);
    }

    // The sort orders ignoring case and loses no line.
    QStringList sorted = lines;
    kamora::SortLinesIgnoringCase(sorted);
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        KAMORA_FUZZ_CHECK(sorted[i - 1].compare(sorted[i], Qt::CaseInsensitive) <= 0);
    }
    QStringList a = lines;
    QStringList b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    KAMORA_FUZZ_CHECK(a == b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QChar separator = SeparatorOf(in.ConsumeIntegral<char16_t>());
    const QString name = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(16));
    const QString value = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(16));
    const QString text = kamora::fuzz::Utf8(in.ConsumeRemainingBytesAsString());
    const QStringList cut = CutDelimited(text, separator);
    CheckCutJoin(text, cut, separator);
    CheckNameValue(cut, name, value);
    return 0;
}
