#pragma once
// The menu pages' stage: a resources folder of the test's own holding the shipped images, help and about
// pages (linked in) and a feature list with pages and icons of the test's own for each device class; the
// remembered page state forgotten; a headless host of the profile a test asks for.
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Services/FeatureDiscovery/FeatureListFixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dvtest {

inline foundation::Dictionary pagedFeature(int id, int steps, bool dismissIfRead,
                                           const std::string& page = {})
{
    foundation::Dictionary d = feature(id, steps);
    d["Title"] = "Feature number " + std::to_string(id);
    d["SubTitle"] = "What feature " + std::to_string(id) + " lets you do, in a line or two";
    d["DetailsUrl"] = page.empty() ? "Feature" + std::to_string(id) + ".html" : page;
    d["IconUrl"] = "Feature" + std::to_string(id) + ".svg";
    d["DismissIfRead"] = dismissIfRead;
    return d;
}

class MenuPagesTest : public FeatureListTest
{
protected:
    void SetUp() override
    {
        FeatureListTest::SetUp();
        // The host's profile decides the device class.
        UIDevicePlatform::setMachineName("");
        DVMenuPagesState::shared().reset();
        namespace fs = std::filesystem;
        for (const char* shipped : {"images", "HelpIPad", "HelpIPhone", "AboutScreen"})
            fs::create_directory_symlink(fs::path(DV_SOURCE_RESOURCES) / shipped,
                                         fs::path(m_resources) / shipped);
        for (const char* folder : {"FeaturesIPad", "FeaturesIPadPro", "FeaturesIPhone"})
            for (int id = 1; id <= 4; ++id) {
                writeFile(std::string(folder) + "/Feature" + std::to_string(id) + ".html", featurePage(id));
                writeFile(std::string(folder) + "/Feature" + std::to_string(id) + ".svg", featureIcon(id));
            }
        ui::Application::shared().setExternalOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    void TearDown() override
    {
        ui::Application::shared().setExternalOpener({});
        DVMenuPagesState::shared().reset();
        FeatureListTest::TearDown();
    }

    // A page long enough to scroll on every device.
    static std::string featurePage(int id)
    {
        std::string html =
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>body { color: #e6e6e6; "
            "font-family: HelveticaNeue; font-size: 16px; padding: 16px; } h1 { color: #f0a030; }"
            "</style></head>\n<body>\n<h1>Feature " +
            std::to_string(id) + "</h1>\n";
        for (int i = 1; i <= 40; ++i)
            html += "<p>Step " + std::to_string(i) + " of feature " + std::to_string(id) +
                    ": tap, hold and listen to what changes.</p>\n";
        return html + "</body></html>\n";
    }

    static std::string featureIcon(int id)
    {
        static const char* colours[] = {"#f0a030", "#d94a3a", "#3aa0d9", "#5cc46a"};
        return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"60\">"
                           "<rect x=\"2\" y=\"2\" width=\"56\" height=\"56\" rx=\"8\" fill=\"") +
               colours[(id - 1) % 4] + "\" stroke=\"#ffffff\" stroke-width=\"3\"/></svg>";
    }

    std::vector<std::string> opened; // what went to the system browser
};

} // namespace dvtest
