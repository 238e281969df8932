#pragma once
// A browser category of factory and pack content; genres form a tree through supergenre/subgenre.

#include "platform/data/Context.h"

#include <string>
#include <string_view>
#include <vector>

class CDKit;
class CDInstrument;
class CDSample;

class CDGenre : public data::Object
{
public:
    static constexpr std::string_view kEntityName = "CDGenre";
    CDGenre(data::Context& context, const data::ObjectId& id) : data::Object(context, id) {}

    std::string name() const;
    void setName(std::string_view value);
    // nullptr for a top genre.
    CDGenre* supergenre() const;
    void setSupergenre(CDGenre* genre);
    std::vector<CDGenre*> subgenre() const;
    std::vector<CDKit*> cdkit() const;
    std::vector<CDInstrument*> cdinstrument() const;
    std::vector<CDSample*> cdsample() const;
};
