#pragma once
// The bot's state record: the fields every operation reads and writes.

#include <QString>
#include <QStringList>
#include <array>

#include "common/city_list.h"
#include "common/day_time.h"
#include "common/name_value.h"

namespace kamora {

struct MissionRow {
    qint32 Id = 0;
    qint32 TicksLeft = 0;
    qint32 NecessaryEnergy = 0;
};

constexpr int kMissionRows = 20;

struct StateRecord {
    NameValueList GameConfig;  // "Domen0", "Domen1", "GameWeb0", "GameWeb1", "GameName"
    qint32 Portal = 0;         // 0 VKontakte, 1 Moi Mir
    QString ViewerId;
    QString AuthKey;
    QString SessionKey;
    QStringList FriendIds;
    // A friends list has loaded at least once: an empty FriendIds then means
    // no friends, not "not known yet".
    bool FriendsLoaded = false;
    kamora::CityList CityList;
    std::array<MissionRow, kMissionRows> MissionTable{};
    qint32 Energy = 0;
    DayTime NextProfitTime = 0;
    QString Version = QStringLiteral("1.1.3");
    QString EditionSuffix;
};

}  // namespace kamora
