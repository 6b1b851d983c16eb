/*
 * Stores whole lines and splits them at the first '=' on each lookup, so order, duplicates and
 * lines without '=' are kept.
 */
#include "common/name_value.h"

#include <algorithm>

namespace kamora {

// A repeated name is appended, not replaced, and Value still finds the earlier line.
void NameValueList::Add(const QString& name, const QString& value) {
    lines_.append(name + u'=' + value);
}

int NameValueList::IndexOfName(const QString& name) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const qsizetype eq = lines_[i].indexOf(u'=');
        // A line without '=' has no name and never matches.
        if (eq >= 0 && QStringView(lines_[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A missing name gives index -1, which ValueAt turns into the same empty text as an empty value.
QString NameValueList::Value(const QString& name) const {
    return ValueAt(IndexOfName(name));
}

QString NameValueList::NameAt(int index) const {
    if (index < 0 || index >= lines_.size()) {
        return {};
    }
    const qsizetype eq = lines_[index].indexOf(u'=');
    return eq < 0 ? QString() : lines_[index].left(eq);
}

QString NameValueList::ValueAt(int index) const {
    if (index < 0 || index >= lines_.size()) {
        return {};
    }
    const qsizetype eq = lines_[index].indexOf(u'=');
    return eq < 0 ? QString() : lines_[index].mid(eq + 1);
}

// The '=' takes part in the comparison: "a1=x" sorts before "a=x" because '1' is below '='.
void SortLinesIgnoringCase(QStringList& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

}  // namespace kamora
