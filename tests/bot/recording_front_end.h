/*
 * Gives the bot a window made of plain members: the bot reads its input through the getters, and
 * what it reports is appended to lists or counted, so a test can compare the exact sequence
 * afterwards. Check boxes form a loop, because SetChecked stores the new state and then calls back
 * into the bot, which may ask this object again. The hooks run inside calls made by the bot, which
 * lets a test act in the middle of an operation.
 */
#pragma once
// A FrontEnd for the bot's tests: plain fields for what the window would show
// and hold, and a record of every report. Setting a check box that really
// changes runs the bot's click handler, as the window's check boxes do.

#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "bot/bot.h"
#include "bot/front_end.h"

namespace kamora::testing {

struct RecordingFrontEnd : FrontEnd {
    // Not owned. While it is null, SetChecked stores the state and runs no handler.
    Bot* bot = nullptr;

    // The sign-in form.
    QString login;
    QString password;
    bool saveCredentials = false;

    // The game settings page, in the window's resource state.
    std::map<QString, bool> checks = {
        {"sCheckBox1", true},  {"sCheckBox2", true},  {"sCheckBox3", true}, {"sCheckBox5", true},
        {"sCheckBox6", false}, {"sCheckBox7", false}, {"sCheckBox8", true},
    };
    int presentIndex = 4;
    QStringList cities;
    int cityIndex = -1;

    // Reports.
    QStringList messages;
    int runningStates = 0;
    std::vector<bool> titleButton;  // every SetTitleButtonVisible
    QStringList gauge;              // "show N", "progress N", "hide"
    std::vector<QUrl> opened;
    int closeRequests = 0;

    // Test hooks.
    std::function<void(const QString&)> onIsChecked;
    std::function<void(int)> onVoteProgress;
    std::function<void()> onTitleButton;
    bool failEnterRunningState = false;

    // Clears every known box, then ticks the named ones. It writes to the map directly, so no
    // click handler runs; a name not yet in the map is added.
    void CheckOnly(std::initializer_list<const char*> boxes) {
        for (auto& [name, checked] : checks) {
            checked = false;
        }
        for (const char* box : boxes) {
            checks[QString::fromLatin1(box)] = true;
        }
    }

    QString LoginText() const override { return login; }
    void SetLoginText(const QString& text) override { login = text; }
    QString PasswordText() const override { return password; }
    void SetPasswordText(const QString& text) override { password = text; }
    bool SaveCredentialsChecked() const override { return saveCredentials; }

    bool IsChecked(const QString& checkBox) const override {
        // The hook runs before the lookup, so a test can change a box just in time for this very
        // answer.
        if (onIsChecked) {
            onIsChecked(checkBox);
        }
        const auto it = checks.find(checkBox);
        return it != checks.end() && it->second;
    }
    void SetChecked(const QString& checkBox, bool checked) override {
        // An unknown box is added as unticked, so unticking it counts as no change while ticking
        // it runs the handler.
        bool& state = checks[checkBox];
        if (state != checked) {
            // Stored before the handler runs, so a handler that asks IsChecked sees the new state.
            state = checked;
            if (bot != nullptr) {
                bot->sCheckBoxClick(checkBox, checked);
            }
        }
    }
    int PresentIndex() const override { return presentIndex; }
    // Indexes up to 4 are kept as given and anything higher becomes -1, so 7 reads back as -1.
    void SetPresentIndex(int index) override { presentIndex = index < 5 ? index : -1; }

    void SetCityNames(const QStringList& names) override {
        cities = names;
        // A new list drops the selection, so an index into the old list is not applied to the new
        // one.
        cityIndex = -1;
    }
    void SelectCity(int index) override {
        // With three cities 0 to 2 are kept, while 3 becomes -1. CurrentCityText relies on this
        // range when it calls at().
        cityIndex = index >= 0 && index < cities.size() ? index : -1;
    }
    QString CurrentCityText() const override {
        return cityIndex >= 0 ? cities.at(cityIndex) : QString();
    }
    int CurrentCityIndex() const override { return cityIndex; }

    void ShowMessage(const QString& text) override { messages.append(text); }
    void EnterRunningState() override {
        // Throws before counting, so a failed entry leaves runningStates as it was.
        if (failEnterRunningState) {
            throw std::runtime_error("the window is gone");
        }
        ++runningStates;
    }
    void SetTitleButtonVisible(bool visible) override {
        titleButton.push_back(visible);
        if (onTitleButton) {
            onTitleButton();
        }
    }
    void ShowVoteGauge(int maximum) override {
        gauge.append(QStringLiteral("show %1").arg(maximum));
    }
    void SetVoteProgress(int progress) override {
        gauge.append(QStringLiteral("progress %1").arg(progress));
        if (onVoteProgress) {
            onVoteProgress(progress);
        }
    }
    void HideVoteGauge() override { gauge.append(QStringLiteral("hide")); }
    void OpenUrl(const QUrl& url) override { opened.push_back(url); }
    void CloseApplication() override { ++closeRequests; }
};

}  // namespace kamora::testing
