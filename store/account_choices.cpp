#include "store/account_choices.h"

#include <array>
#include <stdexcept>

#include "store/settings.h"

namespace kamora {

namespace {

// The defaults are the window's resource: the action boxes but the votes and
// the duels ticked, "Чай" chosen, the first city.
constexpr std::array<ChoiceEntry, 12> kTable{{
    {Choice::Cigarettes, "sCheckBox1", true, 1, true},
    {Choice::Rewards, "sCheckBox2", true, 1, true},
    {Choice::Missions, "sCheckBox3", true, 1, true},
    {Choice::SendPresents, "sCheckBox5", true, 1, true},
    {Choice::Votes, "sCheckBox6", true, 0, true},
    {Choice::Duels, "sCheckBox7", true, 0, true},
    {Choice::CollectPresents, "sCheckBox8", true, 1, true},
    {Choice::Present, "sComboBox1", false, 4, true},
    {Choice::City, "sComboBox4", false, 0, true},
    {Choice::SaveCredentials, "sCheckBox28", true, 0, true},
    {Choice::AutoSignIn, "AutoSignIn", true, 0, true},
    // The box switches the local proxy for this run only: no key is read or
    // written for it.
    {Choice::LocalProxy, "sCheckBox4", true, 0, false},
}};

constexpr std::array<Choice, 7> kActionBoxes{
    Choice::Cigarettes, Choice::Rewards, Choice::Missions,       Choice::SendPresents,
    Choice::Votes,      Choice::Duels,   Choice::CollectPresents};

}  // namespace

std::span<const ChoiceEntry> ChoiceTable() {
    return kTable;
}

const ChoiceEntry& EntryOf(Choice choice) {
    for (const ChoiceEntry& entry : kTable) {
        if (entry.choice == choice) {
            return entry;
        }
    }
    throw std::logic_error("a choice without an entry in the table");
}

QString ChoiceKey(Choice choice) {
    return QString::fromLatin1(EntryOf(choice).key);
}

std::optional<Choice> ChoiceOfKey(const QString& key) {
    for (const ChoiceEntry& entry : kTable) {
        if (key.compare(QLatin1String(entry.key), Qt::CaseInsensitive) == 0) {
            return entry.choice;
        }
    }
    return std::nullopt;
}

std::span<const Choice> ActionBoxes() {
    return kActionBoxes;
}

QString OptionsSection() {
    return QStringLiteral("Options");
}

AccountChoices::AccountChoices() {
    for (const ChoiceEntry& entry : kTable) {
        Set(entry.choice, entry.byDefault);
    }
}

int AccountChoices::Get(Choice choice) const {
    switch (choice) {
        case Choice::Cigarettes:
            return cigarettes;
        case Choice::Rewards:
            return rewards;
        case Choice::Missions:
            return missions;
        case Choice::SendPresents:
            return sendPresents;
        case Choice::Votes:
            return votes;
        case Choice::Duels:
            return duels;
        case Choice::CollectPresents:
            return collectPresents;
        case Choice::Present:
            return present;
        case Choice::City:
            return city;
        case Choice::SaveCredentials:
            return saveCredentials;
        case Choice::AutoSignIn:
            return autoSignIn;
        case Choice::LocalProxy:
            return localProxy;
    }
    return 0;
}

void AccountChoices::Set(Choice choice, int value) {
    const bool on = value != 0;
    switch (choice) {
        case Choice::Cigarettes:
            cigarettes = on;
            break;
        case Choice::Rewards:
            rewards = on;
            break;
        case Choice::Missions:
            missions = on;
            break;
        case Choice::SendPresents:
            sendPresents = on;
            break;
        case Choice::Votes:
            votes = on;
            break;
        case Choice::Duels:
            duels = on;
            break;
        case Choice::CollectPresents:
            collectPresents = on;
            break;
        case Choice::Present:
            present = value;
            break;
        case Choice::City:
            city = value;
            break;
        case Choice::SaveCredentials:
            saveCredentials = on;
            break;
        case Choice::AutoSignIn:
            autoSignIn = on;
            break;
        case Choice::LocalProxy:
            localProxy = on;
            break;
    }
}

int ReadChoice(const Settings& settings, Choice choice, int fallback) {
    const ChoiceEntry& entry = EntryOf(choice);
    if (!entry.stored) {
        return fallback;
    }
    const QString key = QString::fromLatin1(entry.key);
    return entry.flag ? settings.ReadBool(OptionsSection(), key, fallback != 0)
                      : settings.ReadInteger(OptionsSection(), key, fallback);
}

void WriteChoice(Settings& settings, Choice choice, int value) {
    const ChoiceEntry& entry = EntryOf(choice);
    if (!entry.stored) {
        return;
    }
    const QString key = QString::fromLatin1(entry.key);
    if (entry.flag) {
        settings.WriteBool(OptionsSection(), key, value != 0);
    } else {
        settings.WriteInteger(OptionsSection(), key, value);
    }
}

AccountChoices ReadChoices(const Settings& settings) {
    AccountChoices choices;
    for (const ChoiceEntry& entry : kTable) {
        choices.Set(entry.choice, ReadChoice(settings, entry.choice, entry.byDefault));
    }
    choices.city = qMax(choices.city, 0);
    return choices;
}

void WriteChoices(Settings& settings, const AccountChoices& choices) {
    for (const ChoiceEntry& entry : kTable) {
        WriteChoice(settings, entry.choice, choices.Get(entry.choice));
    }
}

}  // namespace kamora
