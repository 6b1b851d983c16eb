/*
 * Turns a BotEvent into one line of JSON and back. EventLine writes the kind's word and the time,
 * then Fill adds the fields of that kind; ParseEventLine finds the kind first, because Read
 * chooses by it which fields to take and which of them are required. Both directions use the same
 * constant word tables, so a word changed there changes for writer and reader together. A line
 * that fails at any step yields nullopt, not a partly filled event.
 */
#include "store/bot_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <limits>
#include <utility>

#include "common/exit_codes.h"

namespace kamora {

namespace {

// A new kind needs a row here as well as a case in Fill and Read: without the row EventLine leaves
// out "event", and ParseEventLine then refuses the line.
constexpr std::array<std::pair<BotEventKind, const char*>, 10> kKinds{{
    {BotEventKind::Start, "start"},
    {BotEventKind::SignedIn, "signed-in"},
    {BotEventKind::Log, "log"},
    {BotEventKind::Cycle, "cycle"},
    {BotEventKind::Energy, "energy"},
    {BotEventKind::Today, "today"},
    {BotEventKind::Health, "health"},
    {BotEventKind::Exit, "exit"},
    {BotEventKind::Cities, "cities"},
    {BotEventKind::Report, "report"},
}};

constexpr std::array<std::pair<BotReportKind, const char*>, 8> kReportKinds{{
    {BotReportKind::SignInFailed, "sign-in-failed"},
    {BotReportKind::SignInNeedsPlayer, "sign-in-needs-player"},
    {BotReportKind::ServiceFailed, "service-failed"},
    {BotReportKind::ServiceAnswered, "service-answered"},
    {BotReportKind::SessionSignInFailed, "session-sign-in-failed"},
    {BotReportKind::VersionRequired, "version-required"},
    {BotReportKind::BotEnded, "bot-ended"},
    {BotReportKind::BotNotStarted, "bot-not-started"},
}};

constexpr std::array<std::pair<ServiceKind, const char*>, 3> kServices{{
    {ServiceKind::GameServer, "game"},
    {ServiceKind::SocialNetwork, "social"},
    {ServiceKind::Internet, "internet"},
}};

// A linear search; a kind without a row gives a null string, which reaches the JSON as an empty
// word.
template <typename Kind, std::size_t N>
QString WordOf(const std::array<std::pair<Kind, const char*>, N>& words, Kind kind) {
    for (const auto& [k, word] : words) {
        if (k == kind) {
            return QLatin1String(word);
        }
    }
    return {};
}

// The reverse search compares exactly, case included, so "Game" does not match "game". A missing
// field arrives as an empty string and matches no row.
template <typename Kind, std::size_t N>
std::optional<Kind> KindOf(const std::array<std::pair<Kind, const char*>, N>& words,
                           const QString& word) {
    for (const auto& [k, name] : words) {
        if (word == QLatin1String(name)) {
            return k;
        }
    }
    return std::nullopt;
}

// The totals under the names "--status --json" gives them.
struct TotalField {
    const char* name;
    // A pointer to member lets one row serve both directions: Fill reads the total through it and
    // Read assigns through it.
    int TodayTotals::*field;
};
constexpr std::array<TotalField, 7> kTotals{{
    {"missions", &TodayTotals::missions},
    {"energySpent", &TodayTotals::energySpent},
    {"duels", &TodayTotals::duels},
    {"cigarettes", &TodayTotals::cigarettes},
    {"rewards", &TodayTotals::rewards},
    {"presentsCollected", &TodayTotals::presentsCollected},
    {"votes", &TodayTotals::votes},
}};

// An invalid time becomes JSON null, so the key stays in the line and TimeOf turns it back into an
// invalid time.
QJsonValue TimeValue(const QDateTime& time) {
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue();
}

QDateTime TimeOf(const QJsonValue& value) {
    return value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
                            : QDateTime();
}

// A whole number that fits an int; nullopt otherwise.
std::optional<qint64> WholeOf(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double that qint64 cannot hold is
    // undefined. Up to 9.0e15, just below 2^53, a double holds each whole number exactly. The cast
    // back finds fractions: 12.5 becomes 12, differs, and is refused.
    if (number < -9.0e15 || number > 9.0e15 ||
        number != static_cast<double>(static_cast<qint64>(number))) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<int> IntOf(const QJsonValue& value) {
    const std::optional<qint64> whole = WholeOf(value);
    // The narrower range is checked while the number is still 64 bits wide: 3000000000 passes
    // WholeOf but is refused here, not wrapped to a negative int.
    if (!whole || *whole < std::numeric_limits<int>::min() ||
        *whole > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*whole);
}

void Fill(QJsonObject& object, const BotEvent& event) {
    switch (event.kind) {
        case BotEventKind::Start:
            object.insert(QStringLiteral("pid"), event.pid);
            object.insert(QStringLiteral("version"), event.version);
            break;
        case BotEventKind::SignedIn:
            object.insert(QStringLiteral("login"), event.login);
            object.insert(QStringLiteral("portal"), event.portal);
            break;
        case BotEventKind::Log:
            object.insert(QStringLiteral("text"), event.text);
            break;
        case BotEventKind::Cycle:
            object.insert(QStringLiteral("next"), TimeValue(event.next));
            break;
        case BotEventKind::Energy:
            object.insert(QStringLiteral("energy"), event.energy);
            break;
        case BotEventKind::Today:
            for (const TotalField& total : kTotals) {
                object.insert(QLatin1String(total.name), event.today.*total.field);
            }
            break;
        case BotEventKind::Health:
            object.insert(QStringLiteral("failing"), event.failing);
            object.insert(QStringLiteral("since"), TimeValue(event.since));
            break;
        case BotEventKind::Exit:
            object.insert(QStringLiteral("code"), event.exitCode);
            // The word is for whoever reads the line; Read ignores it and takes the exit code
            // alone.
            object.insert(QStringLiteral("reason"), ExitReasonWord(event.exitCode));
            // Left out when empty; Read gives an empty text for the missing key, so the round trip
            // keeps the value.
            if (!event.text.isEmpty()) {
                object.insert(QStringLiteral("message"), event.text);
            }
            break;
        case BotEventKind::Cities:
            object.insert(QStringLiteral("names"), QJsonArray::fromStringList(event.cities));
            break;
        case BotEventKind::Report:
            object.insert(QStringLiteral("report"), WordOf(kReportKinds, event.report.kind));
            object.insert(QStringLiteral("detail"), event.report.detail);
            // For other report kinds the service carries no meaning and is not written; Read then
            // falls back to GameServer, the field's default.
            if (event.report.kind == BotReportKind::ServiceFailed) {
                object.insert(QStringLiteral("service"), WordOf(kServices, event.report.service));
            }
            break;
    }
}

// False when a field the kind needs is missing or of the wrong type.
bool Read(const QJsonObject& object, BotEvent& event) {
    switch (event.kind) {
        case BotEventKind::Start: {
            const std::optional<qint64> pid = WholeOf(object.value(QStringLiteral("pid")));
            // The 0 is only a filler: without a whole-number pid the result is false and the
            // caller drops the event. A missing version is accepted as empty.
            event.pid = pid.value_or(0);
            event.version = object.value(QStringLiteral("version")).toString();
            return pid.has_value();
        }
        case BotEventKind::SignedIn:
            event.login = object.value(QStringLiteral("login")).toString();
            // Neither field is required here: a missing or unusable portal becomes -1, the same
            // value a new BotEvent starts with.
            event.portal = IntOf(object.value(QStringLiteral("portal"))).value_or(-1);
            return true;
        case BotEventKind::Log:
            event.text = object.value(QStringLiteral("text")).toString();
            return object.value(QStringLiteral("text")).isString();
        case BotEventKind::Cycle:
            // Null, a missing key and unreadable text all give an invalid time, which means that
            // no next cycle is due.
            event.next = TimeOf(object.value(QStringLiteral("next")));
            return true;
        case BotEventKind::Energy: {
            const std::optional<int> energy = IntOf(object.value(QStringLiteral("energy")));
            event.energy = energy.value_or(0);
            return energy.has_value();
        }
        case BotEventKind::Today:
            for (const TotalField& total : kTotals) {
                // A missing total counts as 0, so a line that lacks some of the names is still
                // accepted.
                event.today.*total.field =
                    IntOf(object.value(QLatin1String(total.name))).value_or(0);
            }
            return true;
        case BotEventKind::Health:
            event.failing = object.value(QStringLiteral("failing")).toBool();
            event.since = TimeOf(object.value(QStringLiteral("since")));
            // toBool() gives false for a value of another type, so the type is tested separately;
            // otherwise a missing "failing" would read as healthy.
            return object.value(QStringLiteral("failing")).isBool();
        case BotEventKind::Exit: {
            const std::optional<int> code = IntOf(object.value(QStringLiteral("code")));
            event.exitCode = code.value_or(0);
            event.text = object.value(QStringLiteral("message")).toString();
            return code.has_value();
        }
        case BotEventKind::Cities: {
            const QJsonValue names = object.value(QStringLiteral("names"));
            // toArray() gives an empty array for any other type, so the loop is skipped and the
            // isArray() test below decides. An empty list is accepted, but one name that is not a
            // string refuses the whole line.
            for (const QJsonValue& name : names.toArray()) {
                if (!name.isString()) {
                    return false;
                }
                event.cities << name.toString();
            }
            return names.isArray();
        }
        case BotEventKind::Report: {
            const std::optional<BotReportKind> kind =
                KindOf(kReportKinds, object.value(QStringLiteral("report")).toString());
            event.report.kind = kind.value_or(BotReportKind::ServiceFailed);
            event.report.detail = object.value(QStringLiteral("detail")).toString();
            event.report.service =
                KindOf(kServices, object.value(QStringLiteral("service")).toString())
                    .value_or(ServiceKind::GameServer);
            // Only the report's word is required. An unknown one leaves the filler kind set above,
            // but the event is then dropped, while an unknown service is accepted as GameServer.
            return kind.has_value();
        }
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return false;
}

}  // namespace

// Codes without a case of their own share "other", so the word alone cannot tell them apart; the
// number is written beside it.
QString ExitReasonWord(int exitCode) {
    switch (exitCode) {
        case kExitOk:
            return QStringLiteral("stopped");
        case kExitUnusable:
            return QStringLiteral("unusable");
        case kExitUsage:
            return QStringLiteral("usage");
        case kExitNoCredentials:
            return QStringLiteral("no-credentials");
        case kExitLaunchParams:
            return QStringLiteral("launch-params");
        case kExitVersionRefused:
            return QStringLiteral("version");
        case kExitFolderTaken:
            return QStringLiteral("folder-taken");
        case kExitStartFailed:
            return QStringLiteral("start-failed");
        default:
            break;
    }
    return QStringLiteral("other");
}

QByteArray EventLine(const BotEvent& event) {
    QJsonObject object;
    for (const auto& [kind, word] : kKinds) {
        if (kind == event.kind) {
            object.insert(QStringLiteral("event"), QLatin1String(word));
        }
    }
    object.insert(QStringLiteral("time"), TimeValue(event.time));
    Fill(object, event);
    // The compact form has no line breaks of its own, and a break inside a text is escaped as \n,
    // so a log text of several lines still makes one line. QJsonObject sorts its keys, so the
    // order of the inserts does not show.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BotEvent> ParseEventLine(QByteArrayView line) {
    QJsonParseError error;
    // Trimming lets the caller pass a line with its LF or CR LF still attached. A line cut short
    // fails to parse and ends in the nullopt below.
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed().toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QString word = object.value(QStringLiteral("event")).toString();
    BotEvent event;
    bool known = false;
    for (const auto& [kind, name] : kKinds) {
        if (word == QLatin1String(name)) {
            event.kind = kind;
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    event.time = TimeOf(object.value(QStringLiteral("time")));
    if (!Read(object, event)) {
        return std::nullopt;
    }
    // Fill does not write the report's own time, so it is restored from the event's; a differing
    // value set before writing does not survive the round trip.
    if (event.kind == BotEventKind::Report) {
        event.report.at = event.time;
    }
    return event;
}

}  // namespace kamora
