// The validated name field: what each type accepts when typed, pasted or set in code, the codes it reports
// (reserved names in any case and padding, com10 allowed, a leading blank typed vs pasted, the 50-character
// limit with and without a selection), text set in code checked as a whole, cuts on whole characters, the
// clear button, the return key and the keyboard dismissal.
#include "Common/Views/Controls/TextField/DVTextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Keeps each callback in order of arrival. The tests mostly read only the last report, so extra
// reports before it don't break them, while the return results are compared as a whole list.
struct Heard : DVTextFieldDelegate
{
    std::vector<std::pair<bool, int>> reports;
    std::vector<bool> returns;
    void textAvailable(DVTextField&, bool available, int code) override
    {
        reports.emplace_back(available, code);
    }
    void shouldReturn(bool valid) override { returns.push_back(valid); }
};

// One field on a host of its own. Members are built in declaration order, so the host exists
// before the controller and the field are made.
struct Stage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<DVTextField> field = make<DVTextField>(Rect{20, 40, 280, 36});
    Heard heard;

    explicit Stage(int type, const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        vc->view().setBackgroundColor(Color::fromWhite(0.2));
        vc->view().addSubview(field);
        host.setRoot(vc);
        field->setType(type);
        // Attached after the type is set, so nothing reported while the type changes lands in the
        // recorded list.
        field->setDelegate(&heard);
        host.runUntilIdle();
    }
    // The raw text, blanks included. The outer field's text() trims, so the checks on what was
    // accepted have to read this one.
    TextField& inner() { return *field->textField(); }
};

// The way in matters: a single leading blank is refused when typed but stays when it arrives in
// one piece, and only text set in code is cut to fit instead of being refused.
enum How { Typed, Pasted, Set };

} // namespace

TEST(DVTextField, AcceptsAndReportsPerType)
{
    const std::string fifty(50, 'a');
    // A row is available exactly when its code is 0. Code 2 marks text that stays in the field but
    // is a reserved name or holds a refused character. Code 1 goes with a field left empty or
    // holding only blanks, which is why a refused slash gives 1: the field is still empty after
    // it.
    const struct
    {
        const char* name;
        int type;
        How how;
        std::string input;
        std::string shown; // the inner field's text afterwards
        bool available;
        int code;
    } cases[] = {
        {"slash typed in a general field is refused", 0, Typed, "/", "", false, 1},
        {"slash typed in an e-mail field is refused", 2, Typed, "/", "", false, 1},
        {"slash typed in a restricted field", 1, Typed, "/", "/", false, 2},
        {"plain restricted name", 1, Typed, "My Song-1 (v2)", "My Song-1 (v2)", true, 0},
        {"reserved name upper case", 1, Typed, "CON", "CON", false, 2},
        {"reserved name between blanks", 1, Pasted, " nul ", " nul ", false, 2},
        {"reserved lpt9", 1, Set, "Lpt9", "Lpt9", false, 2},
        {"com10 is allowed", 1, Typed, "com10", "com10", true, 0},
        {"non-ASCII letter in a restricted field", 1, Set, "Caf\xC3\xA9", "Caf\xC3\xA9", false, 2},
        {"non-ASCII letter in a general field", 0, Set, "Caf\xC3\xA9", "Caf\xC3\xA9", true, 0},
        {"leading blank typed is refused", 1, Typed, " ", "", false, 1},
        {"leading blank pasted is accepted", 1, Pasted, " Beat", " Beat", true, 0},
        {"all blanks pasted", 0, Pasted, "   ", "   ", false, 1},
        {"e-mail address", 2, Typed, "me@example.com", "me@example.com", true, 0},
        {"set 60 keeps 50", 1, Set, std::string(60, 'x'), std::string(50, 'x'), true, 0},
        {"set 51 keeps 50", 0, Set, std::string(51, 'y'), std::string(50, 'y'), true, 0},
        {"paste past 50 is refused", 0, Pasted, std::string(51, 'z'), "", false, 1},
        // Text set in code is checked as a whole: a prefilled name must not make folders.
        {"a/b set in a general field", 0, Set, "a/b", "a/b", false, 2},
        {"a:b set in a general field", 0, Set, "a:b", "a:b", false, 2},
        {"a/b set in an e-mail field", 2, Set, "a/b", "a/b", false, 2},
        {"refused characters in a restricted field", 1, Set, "a/b:c", "a/b:c", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage for each row, so neither text nor reports carry over from the row before.
        Stage s(c.type);
        if (c.how == Set) {
            s.field->setText(c.input);
        } else {
            // Typed keys go to the first responder, so focus comes first. A failure here leaves
            // the whole test, and the remaining rows don't run.
            ASSERT_TRUE(s.field->becomeFirstResponder());
            if (c.how == Typed)
                s.host.type(c.input);
            else
                s.inner().replace(s.inner().selectedRange(), c.input);
        }
        EXPECT_EQ(s.inner().text(), c.shown);
        EXPECT_EQ(s.field->isTextAvailable(), c.available);
        EXPECT_EQ(s.field->validationError(), c.code);
        // Input that leaves the field empty may have been refused without a report, so the report
        // is checked only when text remains.
        if (!c.shown.empty()) {
            // Stops before back() is called on an empty list.
            ASSERT_FALSE(s.heard.reports.empty());
            EXPECT_EQ(s.heard.reports.back(), std::make_pair(c.available, c.code));
        }
    }
}

TEST(DVTextField, FiftyCharactersWithASelectionAndTrimmedText)
{
    Stage s(DVTextField::General);
    s.field->setText(std::string(50, 'a'));
    ASSERT_TRUE(s.field->becomeFirstResponder());
    s.host.type("b");
    EXPECT_EQ(foundation::utf8::codePointCount(s.inner().text()), 50u) << "no room without a selection";
    // Replacing a selection frees its room first: 50 - 5 + 1 = 46 characters, so the same key that
    // was refused above is now accepted.
    s.inner().setSelectedRange({10, 5});
    s.host.type("b");
    EXPECT_EQ(foundation::utf8::codePointCount(s.inner().text()), 46u);
    EXPECT_EQ(s.heard.reports.back(), std::make_pair(true, 0));

    // Too long and refused at once: the refusal is the code.
    EXPECT_FALSE(s.field->isTextValid(std::string(51, 'a') + "/"));
    // The code comes from the last text checked, not from what the field holds: the field still
    // has its 46 valid characters here. A refused character outranks excess length, which alone
    // gives 1.
    EXPECT_EQ(s.field->validationError(), 2);
    EXPECT_FALSE(s.field->isTextValid(std::string(51, 'a')));
    EXPECT_EQ(s.field->validationError(), 1);

    // Trimming takes the line break as well as the blanks at both ends, and leaves the blank
    // between the words.
    s.field->setText("  Night Drive \n");
    EXPECT_EQ(s.field->text(), "Night Drive");
}

TEST(DVTextField, SetTextCutsOnWholeCharacters)
{
    Stage s(DVTextField::General);
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "\xC3\xA9"; // é, two bytes each
    s.field->setText(sixty);
    EXPECT_TRUE(foundation::utf8::isValid(s.inner().text()));
    EXPECT_EQ(foundation::utf8::codePointCount(s.inner().text()), 50u);
    // 60 characters are 120 bytes, and the 50 kept are 100. A limit counted in bytes would have
    // left only 25 characters.
    EXPECT_EQ(s.inner().text().size(), 100u);
    EXPECT_EQ(s.heard.reports.back(), std::make_pair(true, 0));
    // A four-byte character straddling the limit is dropped whole.
    s.field->setText(std::string(49, 'a') + "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5");
    EXPECT_TRUE(foundation::utf8::isValid(s.inner().text()));
    // 49 letters and two four-byte characters make 51, so just one of the two has to go.
    EXPECT_EQ(foundation::utf8::codePointCount(s.inner().text()), 50u);
}

// A name from outside loses the invisible marks that would make it read as another name: the bidi
// embeddings, overrides, isolates and marks, and the zero-width characters; refused characters blank.
TEST(DVTextField, CleanedNamesDropInvisibleDirectionAndZeroWidthMarks)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    for (const Case c : std::to_array<Case>({
             {"Loop\u202Evaw.exe", "Loopvaw exe"},     // right-to-left override
             {"\u202AKick\u202C", "Kick"},             // embedding and its end
             {"Sn\u200Bare\u200D", "Snare"},           // zero-width space and joiner
             {"\uFEFFHat\u2060\u200C", "Hat"},         // byte-order mark, word joiner, non-joiner
             {"A\u2066B\u2067C\u2068D\u2069", "ABCD"}, // isolates
             {"x\u200Ey\u200Fz\u061C", "xyz"},         // direction marks
             {"\u202E  Pad  ", "Pad"},                 // trimmed after the marks go
             {"Caf\u00E9 \u05E9\u05DC\u05D5\u05DD", "Caf\u00E9 \u05E9\u05DC\u05D5\u05DD"}, // letters stay
         })) {
        EXPECT_EQ(DVTextField::cleanedGeneralName(c.in), c.out) << c.in;
    }
}

TEST(DVTextField, ClearButtonReturnKeyAndKeyboardDismissal)
{
    Stage s(DVTextField::Restricted);
    EXPECT_TRUE(s.field->clearButton()->isHidden());
    s.field->setText("Loop");
    EXPECT_FALSE(s.field->clearButton()->isHidden());
    // The tap goes through the host without the field having focus, and clearing by button is
    // reported like any other change.
    s.host.tap(*s.field->clearButton());
    EXPECT_EQ(s.inner().text(), "");
    EXPECT_TRUE(s.field->clearButton()->isHidden());
    EXPECT_EQ(s.heard.reports.back(), std::make_pair(false, 1));

    ASSERT_TRUE(s.field->becomeFirstResponder());
    s.host.type("Beat");
    EXPECT_FALSE(s.field->clearButton()->isHidden());
    s.host.key(Key::Return);
    // Swaps in a reserved name while the field keeps its focus, so the second Return reaches the
    // same field and is passed on as not valid.
    s.field->setText("prn");
    s.host.key(Key::Return);
    EXPECT_EQ(s.heard.returns, (std::vector<bool>{true, false}));

    // Neither Return ended the editing; the notification below does.
    EXPECT_TRUE(s.field->editing());
    foundation::NotificationCenter::defaultCenter().post(DVTextField::kDismissAnyQwertyKeyboard);
    s.host.runUntilIdle();
    EXPECT_FALSE(s.field->editing());
}

TEST(DVTextField, FixturePages)
{
    for (const char* profile : {"ipad", "iphone5"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto vc = make<ViewController>();
        vc->view().setBackgroundColor(Color::fromWhite(0.2));
        const struct
        {
            int type;
            const char* text;
        } rows[] = {{1, "Night Drive"}, {1, "   "}, {1, "CON"}, {0, "a/b"}, {1, ""}};
        std::vector<Ref<DVTextField>> fields;
        // Rows are 64 points apart: a field at 30 ends at 66, its label runs from 68 to 84, and
        // the next field starts at 94.
        double y = 30;
        for (const auto& r : rows) {
            auto f = make<DVTextField>(Rect{20, y, 280, 36});
            // Set before the text, so that the text is checked under the row's own type.
            f->setType(r.type);
            f->setPlaceholder("Project name");
            f->setText(r.text);
            auto label = make<Label>(Rect{20, y + 38, 280, 16});
            label->setFont(Font::named("HelveticaNeue", 12));
            label->setTextColor(Color::fromWhite(0.8));
            // The label is a copy of the code at this moment, so it has to be filled after the
            // text is set.
            label->setText("code " + std::to_string(f->validationError()));
            vc->view().addSubview(f);
            vc->view().addSubview(label);
            fields.push_back(f);
            y += 64;
        }
        host.setRoot(vc);
        host.runUntilIdle();
        // Passes when the page is rendered and written; the picture itself isn't compared with
        // anything here.
        EXPECT_TRUE(
            host.renderPNG(uiprobe::fixturePath(std::string("validated-text-field-") + profile + ".png")));
    }
}
