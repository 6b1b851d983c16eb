/*
 * Looks up and changes INI values without reformatting the rest of the text. FromBytes cuts the
 * bytes into lines, Value and SetValue find theirs through FindSection and then FindKey, and
 * ToBytes joins content and line ends again. Lookups compare the decoded text while output uses
 * the raw content, so code that changes one must bring the other into step. The byte-order mark
 * decides the encoding once, for old and new lines alike.
 */
#include "store/ini_text.h"

#include "common/cp1251.h"

namespace kamora {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kCrLf("\r\n");

// The name of a section header line, or nullopt for any other line.
std::optional<QString> SectionName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'[')) {
        return std::nullopt;
    }
    const qsizetype close = trimmed.indexOf(u']');
    // "[ Main ]" gives "Main". With no closing bracket the length is -1, which takes the rest of
    // the line, so "[Main" gives "Main" too.
    return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

// The header test comes first, so "[a=b]" opens a section and is no key. A line such as ";key=1"
// does count, under the name ";key".
bool IsKeyLine(const QString& text) {
    return !SectionName(text) && text.contains(u'=');
}

QString KeyOf(const QString& text) {
    return text.left(text.indexOf(u'=')).trimmed();
}

QString ValueOf(const QString& text) {
    QString value = text.mid(text.indexOf(u'=') + 1).trimmed();
    // The size check keeps front() off an empty value and keeps a lone quote from serving as both
    // ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

IniText IniText::FromBytes(const QByteArray& bytes) {
    IniText ini;
    QByteArray body = bytes;
    if (body.startsWith(kUtf8Bom)) {
        ini.utf8_ = true;
        body.remove(0, kUtf8Bom.size());
    }
    qsizetype pos = 0;
    // For "a=1\r\nb" the first pass finds LF at 4 and stores "a=1" with CR LF; the second starts
    // at 5 and stores "b" with an empty end. Text that ends in a line break gets no extra empty
    // line.
    while (pos < body.size()) {
        const qsizetype lf = body.indexOf('\n', pos);
        Line line;
        if (lf < 0) {
            line.content = body.mid(pos);
            pos = body.size();
        } else {
            // lf > pos keeps an empty first line from looking at the byte before the start.
            const bool crlf = lf > pos && body[lf - 1] == '\r';
            line.content = body.mid(pos, lf - pos - (crlf ? 1 : 0));
            line.end = crlf ? kCrLf : QByteArray("\n");
            pos = lf + 1;
        }
        line.text = ini.utf8_ ? QString::fromUtf8(line.content) : FromCp1251(line.content);
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

QByteArray IniText::ToBytes() const {
    QByteArray bytes = utf8_ ? kUtf8Bom : QByteArray();
    for (const Line& line : lines_) {
        bytes += line.content;
        bytes += line.end;
    }
    return bytes;
}

std::optional<QString> IniText::Value(const QString& section, const QString& key) const {
    const std::optional<Range> range = FindSection(section.trimmed());
    if (!range) {
        return std::nullopt;
    }
    const std::optional<size_t> index = FindKey(*range, key.trimmed());
    if (!index) {
        return std::nullopt;
    }
    return ValueOf(lines_[*index].text);
}

void IniText::SetValue(const QString& rawSection, const QString& rawKey, const QString& value) {
    // Names are compared trimmed, as the profile functions trim what they are
    // given.
    const QString section = rawSection.trimmed();
    const QString key = rawKey.trimmed();
    const QString text = key + u'=' + value;
    const std::optional<Range> range = FindSection(section);
    if (!range) {
        // The size is read anew for each call, so the key lands below the header just added.
        InsertLine(lines_.size(), u'[' + section + u']');
        InsertLine(lines_.size(), text);
        return;
    }
    // Only the first matching line changes, the same one Value reads; later duplicates stay as
    // they are.
    if (const std::optional<size_t> index = FindKey(*range, key)) {
        ReplaceValue(lines_[*index], value);
        return;
    }
    InsertLine(InsertionPoint(*range), text);
}

std::optional<IniText::Range> IniText::FindSection(const QString& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::optional<QString> name = SectionName(lines_[i].text);
        if (!name || name->compare(section, Qt::CaseInsensitive) != 0) {
            continue;
        }
        size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].text)) {
            ++end;
        }
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniText::FindKey(const Range& range, const QString& key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (IsKeyLine(lines_[i].text) &&
            KeyOf(lines_[i].text).compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// Places a new key right after the last key line, above blank lines that separate sections: header
// 0, key 1, blank 2 gives 2. A section without keys gets it directly below the header.
size_t IniText::InsertionPoint(const Range& range) const {
    size_t after = range.header;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (IsKeyLine(lines_[i].text)) {
            after = i;
        }
    }
    return after + 1;
}

void IniText::ReplaceValue(Line& line, const QString& value) const {
    // The name keeps the file's own spelling: a "Key" the user typed does not
    // become the caller's "KEY". Blanks around it go, as the profile functions
    // write a line.
    const QByteArray name = line.content.left(line.content.indexOf('=')).trimmed();
    line.content = name + '=' + (utf8_ ? value.toUtf8() : ToCp1251(value));
    line.text = utf8_ ? QString::fromUtf8(line.content) : FromCp1251(line.content);
}

IniText::Line IniText::MakeLine(const QString& text) const {
    Line line;
    line.content = utf8_ ? text.toUtf8() : ToCp1251(text);
    // Read back from the bytes: characters the code page lacks are now '?'.
    line.text = utf8_ ? QString::fromUtf8(line.content) : FromCp1251(line.content);
    line.end = kCrLf;
    return line;
}

void IniText::InsertLine(size_t at, const QString& text) {
    // The line before may be the file's last one, written without a line end.
    if (at > 0 && lines_[at - 1].end.isEmpty()) {
        lines_[at - 1].end = kCrLf;
    }
    // Lines from `at` on move down by one, so a Range or index found earlier no longer fits after
    // this.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(text));
}

}  // namespace kamora
