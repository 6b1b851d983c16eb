#pragma once
// Ordered lists of "name=value" texts with the case-insensitive, first-match
// lookup by name.

#include <QString>
#include <QStringList>

namespace kamora {

class NameValueList {
  public:
    NameValueList() = default;
    explicit NameValueList(QStringList lines) : lines_(std::move(lines)) {}

    void Add(const QString& name, const QString& value);
    void AddLine(const QString& line) { lines_.append(line); }
    void Clear() { lines_.clear(); }
    // Value of the first line whose name (text before the first '=') equals
    // `name` ignoring case; empty when there is none.
    QString Value(const QString& name) const;
    // Index of that line, or -1.
    int IndexOfName(const QString& name) const;
    QString NameAt(int index) const;
    QString ValueAt(int index) const;

    const QStringList& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    bool IsEmpty() const { return lines_.isEmpty(); }

  private:
    QStringList lines_;
};

// Sorts whole lines (name, "=" and value) ascending without regard to letter
// case, keeping the order of lines that compare equal: the order in which
// both signatures (game and social) take their fields.
void SortLinesIgnoringCase(QStringList& lines);

}  // namespace kamora
