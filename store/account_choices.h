#pragma once
// The choices of one account as one typed value: what the bot does in its
// cycles, which present it sends, which city it plays, and how it signs in.
// One table (ChoiceTable) owns each choice's options.ini key, section "Options",
// and its default: the keys are the names of the window's controls, as files
// written by every earlier version hold them, and the defaults are those
// controls' states when the window opens.

#include <QString>
#include <optional>
#include <span>

namespace kamora {

class Settings;

enum class Choice {
    Cigarettes,    // "Собирать сигареты"
    Rewards,       // "Собирать прибыль"
    Missions,      // "Ходки"
    SendPresents,  // "Отправлять друзьям подогревы"
    Votes,         // "Качать друзьям бицуху"
    Duels,  // "Наехать на случайного друга (2 раза в сутки)"
    CollectPresents,  // "Собрать подогревы"
    Present,          // the kind of present sent: item index, -1 for none
    City,             // the city played: item index of the city list
    SaveCredentials,  // "Сохранить логин и пароль"
    AutoSignIn,       // "Входить автоматически при запуске"
    LocalProxy,       // "proxy": the local proxy at 127.0.0.1:8888; never stored
};

// Made with every choice at the table's default.
struct AccountChoices {
    AccountChoices();

    bool cigarettes{};
    bool rewards{};
    bool missions{};
    bool sendPresents{};
    bool votes{};
    bool duels{};
    bool collectPresents{};
    int present{};  // item index of "Хлеб" … "Чай"; -1 for none
    int city{};
    bool saveCredentials{};
    bool autoSignIn{};
    bool localProxy{};

    // The value of a choice as the settings file holds it (a flag as 0 or 1).
    int Get(Choice choice) const;
    void Set(Choice choice, int value);

    bool operator==(const AccountChoices&) const = default;
};

struct ChoiceEntry {
    Choice choice;
    const char* key;  // section "Options"; also the window's control name
    bool flag;        // a check box (else an item index)
    int byDefault;
    bool stored;  // kept in options.ini
};

std::span<const ChoiceEntry> ChoiceTable();
const ChoiceEntry& EntryOf(Choice choice);
QString ChoiceKey(Choice choice);
// The choice whose key is `key` (compared as the settings file compares keys).
std::optional<Choice> ChoiceOfKey(const QString& key);

// The seven action boxes, in the order in which the start restores them.
std::span<const Choice> ActionBoxes();

// Every stored choice, each with the table's default when missing or
// unreadable; a negative city counts as the first.
AccountChoices ReadChoices(const Settings& settings);
// Every stored choice; throws SettingsWriteError as Settings does.
void WriteChoices(Settings& settings, const AccountChoices& choices);
// One choice, in the form of its kind (a flag as a boolean).
void WriteChoice(Settings& settings, Choice choice, int value);
// One stored choice, with `fallback` when missing or unreadable.
int ReadChoice(const Settings& settings, Choice choice, int fallback);

QString OptionsSection();

}  // namespace kamora
