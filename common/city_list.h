#pragma once
// The player's cities in the order of the server's answer. Each keeps its
// name and its id apart: a name may hold "=" or anything else the server
// sends, and neither part can then be taken for a piece of the other.

#include <QString>
#include <QStringList>
#include <vector>

namespace kamora {

struct City {
    QString name;
    QString id;

    bool operator==(const City&) const = default;
};

class CityList {
  public:
    void Add(const QString& name, const QString& id) { cities_.push_back({name, id}); }
    int Count() const { return static_cast<int>(cities_.size()); }
    bool IsEmpty() const { return cities_.empty(); }
    // Empty texts for an index outside the list.
    QString NameAt(int index) const;
    QString IdAt(int index) const;
    // The texts "name=id", as the cities are listed for a person.
    QStringList Lines() const;

    bool operator==(const CityList&) const = default;

  private:
    std::vector<City> cities_;
};

}  // namespace kamora
