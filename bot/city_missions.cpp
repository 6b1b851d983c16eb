// The city list, the mission table of the chosen city, and the mission runs.
#include <algorithm>
#include <limits>
#include <vector>

#include "bot/answer_values.h"
#include "bot/bot.h"
#include "bot/element_scan.h"
#include "game/extract_tag.h"
#include "game/game_answer.h"
#include "store/account_choices.h"
#include "store/today_totals.h"

namespace kamora {

namespace {

const QString kNoMastery = QStringLiteral("<!-- no data in 'mastery' -->");

qint32 WholeOrZero(const QString& text) {
    return ParseWholeNumber(text).value_or(0);
}

// The id goes into signed requests as it is: only ASCII digits can stand
// there without changing the request (a blank or an '&' would add a field of
// the server's choosing). The name is shown and kept as it stands.
bool UsableCityId(const QString& id) {
    return !id.isEmpty() &&
           std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Both counts may lie anywhere in the 32-bit range (the server says so, not
// we): their difference is taken in 64 bits and kept within the row's range,
// a huge count of steps being as good as any for a run that stops with the
// energy.
qint32 TicksLeftOf(qint32 allTick, qint32 completeTick) {
    const qint64 left = static_cast<qint64>(allTick) - completeTick;
    return static_cast<qint32>(std::clamp<qint64>(left, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

}  // namespace

// The chosen city is the one at the drop-down's position: its own id, even
// where another city bears the same name.
QString Bot::CurrentCityId() {
    return state_.CityList.IdAt(Ui().CurrentCityIndex());
}

CityList Bot::CitiesOf(const QString& getCitiesAnswer) const {
    const QString answer = ReReadAsUtf8(getCitiesAnswer);
    CityList cities;
    ScanElements(ExtractTag(answer, QStringLiteral("cities")), QStringLiteral("city"), kCitySkip,
                 [&](const QString& city) {
                     const QString name = ExtractTag(city, QStringLiteral("name"));
                     const QString id = ExtractTag(city, QStringLiteral("id"));
                     if (!city.contains(kNoMastery) && UsableCityId(id)) {
                         cities.Add(name, id);
                     }
                     return true;
                 });
    return cities;
}

void Bot::ShowCities(const CityList& cities) {
    QStringList names;
    for (int i = 0; i < cities.Count(); ++i) {
        names.append(cities.NameAt(i));
    }
    Ui().SetCityNames(names);
}

void Bot::SelectSavedCity() {
    const int saved = ReadChoice(*settings_, Choice::City, 0);
    Ui().SelectCity(saved < 0 ? 0 : saved);
}

void Bot::LoadCities(const QString& getCitiesAnswer) {
    state_.CityList = CitiesOf(getCitiesAnswer);
    ShowCities(state_.CityList);
    SelectSavedCity();
    PickMission();
}

void Bot::PickMission() {
    const QString answer =
        game_->CallGame(QStringLiteral("method=getCityInfo&city=") + CurrentCityId());
    // A failed call or a page that is not the game's keeps the table: an
    // empty one would wait for the next refresh with nothing to play.
    if (!IsGameAnswer(answer)) {
        return;
    }
    const QString text = ReReadAsUtf8(answer);
    auto& table = state_.MissionTable;
    table.fill(MissionRow{-1, -1, -1});
    int row = 0;
    ScanElements(ExtractTag(text, QStringLiteral("missions")), QStringLiteral("mission"),
                 kMissionSkip, [&](const QString& mission) {
                     if (row >= kMissionRows) {
                         return false;
                     }
                     MissionRow& r = table[static_cast<std::size_t>(row++)];
                     r.Id = WholeOrZero(ExtractTag(mission, QStringLiteral("id")));
                     r.NecessaryEnergy =
                         WholeOrZero(ExtractTag(mission, QStringLiteral("necessaryEnergy")));
                     r.TicksLeft = TicksLeftOf(
                         WholeOrZero(ExtractTag(mission, QStringLiteral("allTick"))),
                         WholeOrZero(ExtractTag(mission, QStringLiteral("completeTick"))));
                     return true;
                 });
    missionTableLoaded_ = true;
}

void Bot::sComboBox4Change() {
    PickMission();
    // Read only now: the request pumps events, and a city chosen while it ran
    // is the one on screen and the one to keep.
    sComboBox1Change(ChoiceKey(Choice::City), Ui().CurrentCityIndex());
}

// A run scans the table from row 0. A step whose answer reports the energy
// starts a nested run from row 0; when that ends, the enclosing run goes on
// with the row after the step. Reaching the end marker refreshes the table and
// starts a nested run, and the run ends with it.
//
// Every nested run is a loop iteration here, never a C++ call: the runs
// waiting for their nested run are kept on an explicit stack of resume rows.
// Runs stepping the same mission again and again wait at the same row, so the
// stack is run-length encoded and stays a handful of entries however many
// steps the energy allows. The end-marker refresh is the run's last act, so
// its nested run simply takes the place of the current one.
//
// Bound: the refreshed table may offer nothing to step (every mission used up,
// no missions, no city, or the refresh failed and the old table stayed). So a
// run that reaches the end marker again without a performed step since the
// last refresh ends instead of refreshing again: at most one refresh without
// a step in between, per call.
void Bot::RunCityMissions() {
    struct Waiting {
        int resumeRow;
        qint64 runs;  // how many runs wait at this row, innermost last
    };
    std::vector<Waiting> waiting;
    qint64 depth = 0;
    missionStats_ = {};

    const auto suspend = [&](int resumeRow) {
        if (!waiting.empty() && waiting.back().resumeRow == resumeRow) {
            ++waiting.back().runs;
        } else {
            waiting.push_back({resumeRow, 1});
        }
        ++depth;
        missionStats_.maxNesting = std::max(missionStats_.maxNesting, depth);
        missionStats_.maxStackEntries =
            std::max(missionStats_.maxStackEntries, static_cast<int>(waiting.size()));
    };
    const auto resume = [&]() {
        Waiting& top = waiting.back();
        const int row = top.resumeRow;
        if (--top.runs == 0) {
            waiting.pop_back();
        }
        --depth;
        return row;
    };

    bool refreshedWithoutStep = false;
    int row = 0;
    qint64 energySpent = 0;
    for (;;) {
        bool runEnds = false;
        if (row >= kMissionRows) {
            runEnds = true;
        } else {
            const MissionRow current = state_.MissionTable[static_cast<std::size_t>(row)];
            if (current.Id == -1) {
                if (refreshedWithoutStep) {
                    runEnds = true;
                } else {
                    PickMission();
                    ++missionStats_.refreshes;
                    refreshedWithoutStep = true;
                    row = 0;
                }
            } else if (current.TicksLeft <= 0) {
                ++row;
            } else if (current.NecessaryEnergy > state_.Energy) {
                runEnds = true;
            } else {
                // The city is looked up afresh: a choice made during the last
                // request takes effect here.
                const QString answer =
                    game_->CallGame(QStringLiteral("city=") + CurrentCityId() +
                                    QStringLiteral("&action_id=") + QString::number(current.Id) +
                                    QStringLiteral("&action_type=3&method=doCityAction"));
                // Not the game's answer: no step was done, and none is counted.
                if (!IsGameAnswer(answer)) {
                    runEnds = true;
                } else {
                    refreshedWithoutStep = false;
                    ++missionStats_.steps;
                    energySpent += current.NecessaryEnergy;
                    WriteStepLog(QStringLiteral("Выполнили задание на зоне."));
                    --state_.MissionTable[static_cast<std::size_t>(row)].TicksLeft;
                    if (const auto energy =
                            ParseWholeNumber(ExtractTag(answer, QStringLiteral("energy")))) {
                        SetEnergy(*energy);
                        suspend(row + 1);
                        row = 0;
                    } else {
                        ++row;
                    }
                }
            }
        }
        if (runEnds) {
            if (waiting.empty()) {
                if (energySpent > 0) {
                    // Today's totals count it; the step lines carry no energy.
                    WriteLog(EnergySpentMessage(static_cast<int>(energySpent)));
                }
                return;
            }
            row = resume();
        }
    }
}

}  // namespace kamora
