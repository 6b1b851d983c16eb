// The element scan over game answers: the city list of "getCities" and the
// mission list of "getCityInfo", read the way the bot reads them (answer
// turned back into UTF-8, the list tag cut out, each element's fields taken
// with ExtractTag, at most one table of missions).

#include "bot/element_scan.h"
#include "bot/answer_values.h"
#include "common/cp1251.h"
#include "common/name_value.h"
#include "common/state_record.h"
#include "fuzz/fuzz_support.h"
#include "game/extract_tag.h"

namespace {

using kamora::ExtractTag;
using kamora::ScanElements;

struct ListForm {
    QString list;
    QString element;
    int skip;
};

const ListForm kCities{QStringLiteral("cities"), QStringLiteral("city"), kamora::kCitySkip};
const ListForm kMissions{QStringLiteral("missions"), QStringLiteral("mission"),
                         kamora::kMissionSkip};

void ReadCities(const QString& answer) {
    kamora::NameValueList cities;
    ScanElements(ExtractTag(kamora::ReReadAsUtf8(answer), kCities.list), kCities.element,
                 kCities.skip, [&](const QString& city) {
                     cities.Add(ExtractTag(city, QStringLiteral("name")),
                                ExtractTag(city, QStringLiteral("id")));
                     return true;
                 });
    for (int i = 0; i < cities.Count(); ++i) {
        (void)cities.Value(cities.NameAt(i));
    }
}

void ReadMissions(const QString& answer) {
    std::array<kamora::MissionRow, kamora::kMissionRows> table{};
    std::size_t row = 0;
    ScanElements(
        ExtractTag(kamora::ReReadAsUtf8(answer), kMissions.list), kMissions.element, kMissions.skip,
        [&](const QString& mission) {
            if (row >= table.size()) {
                return false;
            }
            const auto field = [&](const char* name) {
                return kamora::ParseWholeNumber(ExtractTag(mission, QString::fromLatin1(name)))
                    .value_or(0);
            };
            table[row].Id = field("id");
            table[row].NecessaryEnergy = field("necessaryEnergy");
            table[row].TicksLeft = field("allTick") - field("completeTick");
            ++row;
            return true;
        });
}

// Each closing tag is handed over at most once, and only text of the content.
void CheckAnyContent(const QString& content, const ListForm& form) {
    const QString closing = QStringLiteral("</") + form.element + u'>';
    const int handled = ScanElements(content, form.element, form.skip, [&](const QString& value) {
        KAMORA_FUZZ_CHECK(value.isEmpty() || content.contains(value));
        return true;
    });
    KAMORA_FUZZ_CHECK(handled <= content.count(closing));
}

// A well-formed list of the given values gives them back, in order.
void CheckWellFormed(const QStringList& values, const ListForm& form) {
    QString content;
    for (const QString& value : values) {
        content += u'<' + form.element + u'>' + value + QStringLiteral("</") + form.element + u'>';
    }
    QStringList seen;
    const int handled = ScanElements(content, form.element, form.skip, [&](const QString& value) {
        seen.append(value);
        return true;
    });
    KAMORA_FUZZ_CHECK(handled == values.size());
    KAMORA_FUZZ_CHECK(seen == values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool missions = in.ConsumeBool();
    const ListForm& form = missions ? kMissions : kCities;
    const QString answer =
        kamora::FromCp1251(kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>()));

    if (missions) {
        ReadMissions(answer);
    } else {
        ReadCities(answer);
    }
    CheckAnyContent(answer, form);

    // Lists of many elements take time that grows with the square of their
    // number; a hundred keeps the runs fast.
    QString plain = answer;
    plain.replace(u'<', u'[');
    CheckWellFormed(plain.split(u'\n').mid(0, 100), form);
    return 0;
}
