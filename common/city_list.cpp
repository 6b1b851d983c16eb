#include "common/city_list.h"

namespace kamora {

QString CityList::NameAt(int index) const {
    return index >= 0 && index < Count() ? cities_[static_cast<std::size_t>(index)].name
                                         : QString();
}

QString CityList::IdAt(int index) const {
    return index >= 0 && index < Count() ? cities_[static_cast<std::size_t>(index)].id : QString();
}

QStringList CityList::Lines() const {
    QStringList lines;
    for (const City& city : cities_) {
        lines.append(city.name + u'=' + city.id);
    }
    return lines;
}

}  // namespace kamora
