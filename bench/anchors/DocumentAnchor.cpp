// Saves and loads the same project document through our file records and through TinyXML alone, each
// in its own function so callgrind can count them apart: TinyXML's own parse of the file (read, parse,
// free) against our load (the same, plus the records taking up their values), and TinyXML's own print
// of a parsed document to a file against our save (the records building the document, printing and the
// safe write).
//   drumvale-anchor-document DOCUMENT SCRATCH-FOLDER
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/XmlArchive.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

// A load reads, parses and frees the document, as our load does with its archive's.
[[gnu::noinline]] bool measureTinyParse(const std::string& path)
{
    TiXmlDocument doc;
    return doc.LoadFile(path.c_str()) && doc.RootElement() != nullptr;
}

[[gnu::noinline]] bool measureTinyPrint(const TiXmlDocument& doc, const std::string& path)
{
    return doc.SaveFile(path.c_str());
}

[[gnu::noinline]] bool measureOwnLoad(KV::DVIO2::Project& project, const std::string& path)
{
    XmlArchive archive;
    if (!archive.OpenReadFile(path) || !archive.OpenChildElement("project").IsValid()) return false;
    project.Serialize(archive, 0);
    return true;
}

[[gnu::noinline]] bool measureOwnSave(const KV::DVIO2::Project& project, const std::string& path)
{
    XmlArchive archive;
    if (!archive.OpenWriteFile(path)) return false;
    KV::DVIO2::Project copy = project;
    copy.Serialize(archive, 0);
    return archive.CloseFile();
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: drumvale-anchor-document DOCUMENT SCRATCH-FOLDER\n");
        return 2;
    }
    const std::string document = argv[1];
    const std::string scratch = argv[2];
    TiXmlDocument doc;
    KV::DVIO2::Project project;
    const bool ok = measureTinyParse(document) && doc.LoadFile(document.c_str()) &&
                    measureTinyPrint(doc, scratch + "/tinyxml.xml") && measureOwnLoad(project, document) &&
                    measureOwnSave(project, scratch + "/own.xml");
    if (!ok) {
        std::fprintf(stderr, "the document could not be read or written\n");
        return 1;
    }
    return 0;
}
