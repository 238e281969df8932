/*
 * Gives typed access to a cdgenre row: its name, its link to the genre above, and queries for what
 * points back at it. Only the upward link is stored; subgenre and the asset lists are found by
 * searching for rows that hold this row's id, so setSupergenre on a child is what changes the
 * parent's list.
 */
#include "Common/Core/CoreData/CDGenre.h"

#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"

namespace {
struct GenreColumns
{
    data::Column name{"cdgenre", "name"};
    data::Column supergenre{"cdgenre", "supergenre"};
};
const GenreColumns& genreColumns()
{
    static const GenreColumns c;
    return c;
}
} // namespace

std::string CDGenre::name() const
{
    return textValue(genreColumns().name).value_or(std::string());
}
void CDGenre::setName(std::string_view value)
{
    setTextValue(genreColumns().name, value);
}
CDGenre* CDGenre::supergenre() const
{
    return static_cast<CDGenre*>(toOneValue(genreColumns().supergenre, kEntityName));
}
void CDGenre::setSupergenre(CDGenre* genre)
{
    setToOneValue(genreColumns().supergenre, genre);
}
std::vector<CDGenre*> CDGenre::subgenre() const
{
    // Direct children only: with Drums above Kicks above Deep, Drums returns Kicks but not Deep.
    return managedObjectContext().fetchAll<CDGenre>(
        "SELECT id FROM cdgenre WHERE supergenre = ?1 ORDER BY id", objectID().row);
}
std::vector<CDKit*> CDGenre::cdkit() const
{
    return managedObjectContext().fetchAll<CDKit>("SELECT id FROM cdkit WHERE cdgenre = ?1 ORDER BY id",
                                                  objectID().row);
}
std::vector<CDInstrument*> CDGenre::cdinstrument() const
{
    return managedObjectContext().fetchAll<CDInstrument>(
        "SELECT id FROM cdinstrument WHERE cdgenre = ?1 ORDER BY id", objectID().row);
}
std::vector<CDSample*> CDGenre::cdsample() const
{
    return managedObjectContext().fetchAll<CDSample>("SELECT id FROM cdsample WHERE cdgenre = ?1 ORDER BY id",
                                                     objectID().row);
}
