#pragma once
// The text of an INI file as the Windows profile functions see it: lines kept
// as raw bytes with their own line ends, so that a change touches one line and
// every other byte of the file stays as it was.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kamora {

class IniText {
  public:
    // Bytes in windows-1251, or UTF-8 when they begin with a UTF-8 byte-order
    // mark (kept, and new lines are then written in UTF-8 too).
    static IniText FromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;

    // The value of the first `key` line of the first `section`, names compared
    // without regard to case; white space around the value and one pair of
    // enclosing quotes are dropped. nullopt when there is no such line.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Replaces the value of the key's line (keeping the file's spelling of the
    // name), or adds it after the section's last key line,
    // or adds the section with the key at the end of the text.
    void SetValue(const QString& section, const QString& key, const QString& value);

  private:
    struct Line {
        QByteArray content;  // without the line end
        QByteArray end;      // "\r\n", "\n" or empty for an unterminated last line
        QString text;        // content decoded
    };
    struct Range {
        size_t header;  // index of the section's header line
        size_t end;     // one past its last line
    };

    std::optional<Range> FindSection(const QString& section) const;
    std::optional<size_t> FindKey(const Range& range, const QString& key) const;
    size_t InsertionPoint(const Range& range) const;
    Line MakeLine(const QString& text) const;
    void ReplaceValue(Line& line, const QString& value) const;
    void InsertLine(size_t at, const QString& text);

    bool utf8_ = false;
    std::vector<Line> lines_;
};

}  // namespace kamora
