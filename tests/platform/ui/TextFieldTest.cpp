// Text fields on the headless host: a field filtering a table as the user types, the delegate's veto,
// editing keys and the clipboard, the clear button, and the keyboard notifications with the begin rect.
#include "platform/ui/TextField.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// A list of kit names filtered by the field's text (case-sensitive prefix or infix match).
struct Filter : TableViewDataSource, TextFieldDelegate
{
    // "Kit 1" is also the start of "Kit 10", so typing it leaves two rows. This list has to be
    // declared before shown, which is copied from it.
    std::vector<std::string> all{"Kit 1", "Kit 2", "Drums", "Kit 10", "Bass"};
    std::vector<std::string> shown = all;
    std::size_t maxLength = 50;
    std::string log;

    int numberOfRows(TableView&, int) override { return int(shown.size()); }
    Ref<TableViewCell> cellForRow(TableView& t, IndexPath p) override
    {
        // No factory is registered for "name" in this stage, so the table supplies a plain cell.
        // Its label is set each time because a reused cell may hold another name.
        auto cell = t.dequeueReusableCell("name", p);
        cell->textLabel().setText(shown[std::size_t(p.row)]);
        return cell;
    }
    bool shouldChangeCharacters(TextField& f, TextRange r, std::string_view s) override
    {
        log += "change(" + std::to_string(r.location) + "," + std::to_string(r.length) + ",'" +
               std::string(s) + "') ";
        // The length after the edit, in bytes: the old text less the replaced part plus the new
        // part. "ss" typed after "Drum" gives 4 - 0 + 2 = 6, over a limit of 5, so the field keeps
        // its text.
        return f.text().size() - r.length + s.size() <= maxLength;
    }
    bool shouldReturn(TextField& f) override
    {
        log += "return ";
        f.resignFirstResponder();
        return true;
    }
    // Keeps the order of the full list. An empty text is found in every name and so brings the
    // whole list back.
    void apply(const std::string& text)
    {
        shown.clear();
        for (auto& n : all)
            if (n.find(text) != std::string::npos) shown.push_back(n);
    }
};

struct TextFieldStage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<TextField> field = make<TextField>(Rect(10, 10, 300, 30));
    Ref<TableView> table = make<TableView>(Rect(0, 50, 320, 400));
    Filter filter;

    explicit TextFieldStage(const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        field->delegate = &filter;
        field->accessibilityLabel = "Name";
        // The filter has to run before the reload, since the table reads the row count and names
        // from shown.
        field->addTarget(
            [this](Control&, const Event*) {
                filter.apply(field->text());
                table->reloadData();
            },
            kEditingChanged);
        table->dataSource = &filter;
        vc->view().addSubview(field);
        vc->view().addSubview(table);
        host.setRoot(vc);
        table->reloadData();
        host.runUntilIdle();
    }
    ~TextFieldStage()
    {
        // The filter is declared last and destroyed first, so the field and the table must drop
        // their pointers to it here.
        field->delegate = nullptr;
        table->dataSource = nullptr;
    }
    // Reads cells on screen and not the model, so it also proves the reload. Five rows of 44 take
    // 220 of the table's 400, so no match is hidden.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (auto* c : table->visibleCells()) out.push_back(c->textLabel().text());
        return out;
    }
};

} // namespace

TEST(TextField, TypingFiltersTheTable)
{
    TextFieldStage st;
    EXPECT_THROW(st.host.type("K"), std::runtime_error) << "nothing is editing yet";
    st.host.tap(*st.field);
    EXPECT_TRUE(st.field->isEditing());
    st.host.type("Kit");
    EXPECT_EQ(st.rows(), (std::vector<std::string>{"Kit 1", "Kit 2", "Kit 10"}));
    st.host.type(" 1");
    EXPECT_EQ(st.rows(), (std::vector<std::string>{"Kit 1", "Kit 10"}));
    st.host.key(Key::Backspace);
    st.host.key(Key::Backspace);
    EXPECT_EQ(st.field->text(), "Kit");
    EXPECT_EQ(st.rows().size(), 3u);
    st.host.key(Key::Return);
    EXPECT_FALSE(st.field->isEditing());
    // Each typed string arrives as one change at the caret. A backspace is a change that replaces
    // the one character before the caret with nothing, so "Kit 1" loses (4,1) and then (3,1).
    EXPECT_EQ(st.filter.log, "change(0,0,'Kit') change(3,0,' 1') change(4,1,'') change(3,1,'') return ");
}

TEST(TextField, DelegateVetoEditingKeysAndClipboard)
{
    TextFieldStage st;
    st.filter.maxLength = 5;
    st.host.tap(*st.field);
    st.host.type("Drum");
    st.host.type("ss"); // would be 6 characters: refused, nothing changes
    EXPECT_EQ(st.field->text(), "Drum");
    st.host.key(Key::Home);
    // Removes the D after the caret and leaves "rum", 3 bytes, so the two bytes of the next
    // character just fit the limit of 5.
    st.host.key(Key::Delete);
    st.host.type("\u00e9"); // one code point, two bytes
    EXPECT_EQ(st.field->text(), "\u00e9rum");
    // Ranges count code points, so the caret is at 1 although two bytes stand before it.
    EXPECT_EQ(st.field->selectedRange(), (TextRange{1, 0}));
    st.host.key(Key::SelectAll);
    st.host.key(Key::Cut);
    EXPECT_EQ(st.field->text(), "");
    EXPECT_EQ(Clipboard::general().string(), "\u00e9rum");
    st.host.key(Key::Paste);
    st.host.key(Key::Paste); // 8 characters: refused
    EXPECT_EQ(st.field->text(), "\u00e9rum");

    st.field->setSecureTextEntry(true);
    // The clipboard still holds the text cut above; a new value shows that the copy from the
    // secure field wrote nothing.
    Clipboard::general().setString("kept");
    st.host.key(Key::SelectAll);
    st.host.key(Key::Copy);
    EXPECT_EQ(Clipboard::general().string(), "kept") << "a secure field gives nothing away";
}

TEST(TextField, ClearButtonAsksTheDelegate)
{
    TextFieldStage st;
    st.field->clearButtonMode = ClearButtonMode::WhileEditing;
    st.field->setText("Kit 2");
    // The field has text but is not being edited, and this mode needs both; the tap below supplies
    // the second.
    EXPECT_FALSE(st.field->isClearButtonVisible());
    st.host.tap(*st.field);
    ASSERT_TRUE(st.field->isClearButtonVisible());
    const Rect c = st.field->clearButtonRect();
    // The button is given as a rectangle of the field, not as a view to tap, so the finger goes
    // down and up at its centre in window coordinates.
    const int f = st.host.touchDown(st.field->convert(c.center(), nullptr));
    st.host.up(f);
    st.host.runUntilIdle();
    EXPECT_EQ(st.field->text(), "");
    EXPECT_EQ(st.rows().size(), 5u);
}

TEST(TextField, KeyboardNotificationsCarryTheBeginRect)
{
    // A copy of the profile, so the keyboard height set next applies to this host alone.
    auto phone = DeviceProfile::named("iphone6");
    phone.keyboardHeight = 216;
    test::HeadlessHost host(phone);
    auto vc = make<ViewController>();
    auto a = make<TextField>(Rect(10, 10, 200, 30));
    auto b = make<TextField>(Rect(10, 50, 200, 30));
    vc->view().addSubview(a);
    vc->view().addSubview(b);
    host.setRoot(vc);
    std::string log;
    auto& nc = foundation::NotificationCenter::defaultCenter();
    auto show =
        nc.addObserver(std::string(kKeyboardWillShowNotification), [&](const foundation::Notification& n) {
            const Rect r = keyboardRect(n.userInfo);
            log += "show(" + std::to_string(int(r.y())) + "," + std::to_string(int(r.height())) + ") ";
        });
    auto hide = nc.addObserver(std::string(kKeyboardWillHideNotification),
                               [&](const foundation::Notification&) { log += "hide "; });
    host.tap(*a);
    host.tap(*b); // focus moves: the keyboard stays
    host.window().endEditing(true);
    // The begin rectangle is where the keyboard starts from, just under the 667 point high screen.
    // Moving the focus posts a second show with the same rectangle and no hide between them.
    EXPECT_EQ(log, "show(667,216) show(667,216) hide ");
    EXPECT_FALSE(b->isEditing());
    // The centre is shared and outlives this test, while both observers write to the local log, so
    // they have to be removed before it goes.
    nc.removeObserver(show);
    nc.removeObserver(hide);
}
