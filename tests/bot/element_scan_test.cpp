// The walk over repeated elements with ExtractTag and the scan-start steps of
// 4 ("</city>") and 7 ("</mission>").
#include <gtest/gtest.h>

#include <QStringList>

#include "bot/element_scan.h"

namespace kamora {
namespace {

QStringList Scan(const QString& content, const QString& element, int skip) {
    QStringList values;
    ScanElements(content, element, skip, [&](const QString& v) {
        values.append(v);
        return true;
    });
    return values;
}

struct ScanCase {
    const char* content;
    QStringList cities;
};

TEST(ElementScan, CitiesInOrderWithoutRepeats) {
    const ScanCase cases[] = {
        {"", {}},
        {"<city>A</city>", {"A"}},
        {"<city>A</city><city>B</city><city>C</city>", {"A", "B", "C"}},
        {"<city></city><city>x</city>", {"", "x"}},
        {"<city>A</city>\n  <city>Bb</city>\n", {"A", "Bb"}},
        {"<city><name>N</name><id>7</id></city><city><name>M</name></city>",
         {"<name>N</name><id>7</id>", "<name>M</name>"}},
        // A closing tag with no opening tag still counts as an element; its
        // value follows the missing-opening-tag rule (here empty).
        {"abc</city>", {""}},
        // Text between the elements is passed over.
        {"<city>A</city>junk<city>B</city>tail", {"A", "B"}},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Scan(QString::fromUtf8(c.content), QStringLiteral("city"), kCitySkip), c.cities)
            << c.content;
    }
}

TEST(ElementScan, MissionsStepPastTheirLongerClosingTag) {
    QString content;
    QStringList expected;
    for (int i = 1; i <= 25; ++i) {
        content += QStringLiteral("<mission><id>%1</id></mission>").arg(i);
        expected.append(QStringLiteral("<id>%1</id>").arg(i));
    }
    EXPECT_EQ(Scan(content, QStringLiteral("mission"), kMissionSkip), expected);
    EXPECT_EQ(Scan(QStringLiteral("<mission>1</mission><mission>2</mission>"),
                   QStringLiteral("mission"), kMissionSkip),
              (QStringList{"1", "2"}));
}

TEST(ElementScan, StopsWhenTheHandlerSaysSo) {
    int seen = 0;
    const int handled =
        ScanElements(QStringLiteral("<city>A</city><city>B</city><city>C</city>"),
                     QStringLiteral("city"), kCitySkip, [&](const QString&) { return ++seen < 2; });
    EXPECT_EQ(handled, 2);
}

}  // namespace
}  // namespace kamora
