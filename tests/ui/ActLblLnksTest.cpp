/*
 * Exercises a table that ties named actions to clickable labels, using an action list, a parent
 * window and simulated mouse clicks. The fixture fills the list first; a test then creates labels,
 * registers them under an action name and checks caption, enabled state, click handler and the
 * table's label lists. Action handlers write to a shared string list, which shows what ran and for
 * which sender. A change made through the table is expected on the labels at once, a change made
 * directly on an action only after a reapply call. The last test covers another duty of the same
 * object, closing registered popup windows.
 */
#include "korvane/dialogs/ActLblLnks.h"

#include "platform/os/Exception.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace korvane {
namespace {

class ActLblLnksTest : public testing::Test {
protected:
    // Members are initialised before this body runs, so the table is built over a list that is
    // still empty and has to see the actions added here. FindsActionsWithoutCase depends on that
    // when it counts 7.
    ActLblLnksTest() {
        const struct {
            const char* name;
            const char* caption;
            const char* shortcut;
        } actions[] = {
            {"AddAc", "Add a new site...", "Ctrl+A"},
            {"ModAc", "Edit this site...", "Ctrl+E"},
            {"UserCpy", "Copy the user name", "Ctrl+N"},
            {"PassCpy", "Copy the password", "Ctrl+P"},
            {"URLCpy", "Copy the URL", "Ctrl+U"},
            {"SelCatAc", "Select New Category...", ""},
            {"GenPassAc", "&Generate a Site Password...", "Ctrl+S"},
        };
        // The handler captures a by value. The array is local to this constructor, so a reference
        // to its row would dangle by the time a click runs the handler.
        for (const auto& a : actions)
            list.add(a.name, a.caption, QKeySequence(a.shortcut), [this, a](QObject* sender) {
                ran << QString(a.name) + " by " + sender->objectName();
            });
        // One action starts disabled, so that registering a label for it shows the disabled state
        // being passed on. Its empty shortcut also covers a caption that gets no suffix.
        list.find("SelCatAc")->setEnabled(false);
        window.resize(400, 300);
    }

    // The window owns the label, so tests never delete it. The new label already counts among the
    // children when its position is computed: the first lands at y 20, the second at y 40. Labels
    // that are to be clicked are made before window.show(), because a child added to a visible
    // parent stays hidden until it is shown itself.
    TMyLinkLabel* label(const QString& name, const QString& caption = "Text from the window") {
        auto* made = new TMyLinkLabel(name, caption, &window);
        made->move(10, 20 * window.children().size());
        return made;
    }
    // ListLabelsFor appends to the list it is given, so starting from an empty one returns just
    // this action's labels, in the order they were registered.
    QStringList labelsFor(const QString& action) const {
        QStringList names;
        links.ListLabelsFor(action, names);
        return names;
    }
    // Every action's labels, to see that a failed call left the table alone.
    QStringList wholeTable() const {
        // Builds one string per action in list order, such as "UserCpy: CopyUserLnk", with an
        // empty tail for an action without labels. Comparing two such lists reveals a label that
        // was added, lost, moved or reordered.
        QStringList all;
        for (int i = 0; i < links.ActionCount(); ++i)
            all << links.GetAction(i)->objectName() + ": " +
                       labelsFor(links.GetAction(i)->objectName()).join(",");
        return all;
    }
    void click(TMyLinkLabel* link) {
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }

    // The table is initialised from the list, so the list has to be declared first. Destruction
    // runs in reverse: the window goes with its labels, then the table, then the list.
    ui::TActionList list;
    TActionLabelLinks links{list};
    QWidget window;
    QStringList ran;
};

// Names match in any case, and the result is the list's own action object. Indices run from 0 to 6
// in the order of adding, which puts URLCpy at 4. An unknown name or an index outside that range
// gives null or -1, not an exception.
TEST_F(ActLblLnksTest, FindsActionsWithoutCase) {
    EXPECT_EQ(links.ActionCount(), 7);
    EXPECT_EQ(links.FindAction("UrlCpy"), list.find("URLCpy"));
    EXPECT_EQ(links.FindAction("Nothing"), nullptr);
    EXPECT_EQ(links.IndexOfAction("urlcpy"), 4);
    EXPECT_EQ(links.IndexOfAction("Nothing"), -1);
    EXPECT_EQ(links.GetAction(0), list.find("AddAc"));
    EXPECT_EQ(links.GetAction(6), list.find("GenPassAc"));
    EXPECT_EQ(links.GetAction(-1), nullptr);
    EXPECT_EQ(links.GetAction(7), nullptr);
}

// A caption is the action's text plus the shortcut in brackets when ctrlKey is set and the
// shortcut is not empty. So "Copy the URL" with Ctrl+U becomes "Copy the URL (Ctrl+U)", while
// SelCatAc stays bare although its row asks for the shortcut. The & mark is kept in the caption.
TEST_F(ActLblLnksTest, RegisteringAppliesTheActionToTheLabel) {
    const struct {
        const char* action;
        const char* label;
        bool ctrlKey;
        const char* caption;
        bool enabled;
        const char* linkedTo;
    } cases[] = {
        {"PassCpy", "CopyPasswordLnk", true, "Copy the password (Ctrl+P)", true, "PassCpy"},
        {"UrlCpy", "CopyURLLnk2", true, "Copy the URL (Ctrl+U)", true, "URLCpy"},
        {"ModAc", "EditSiteLnk3", true, "Edit this site... (Ctrl+E)", true, "ModAc"},
        {"ModAc", "EditSiteLnk", false, "Edit this site...", true, "ModAc"},
        {"SelCatAc", "SelectNewCategoryLnk3", true, "Select New Category...", false, "SelCatAc"},
        {"GenPassAc", "GeneratePasswordLnk3", true, "&Generate a Site Password... (Ctrl+S)", true,
         "GenPassAc"},
    };
    for (const auto& c : cases) {
        // Starts with a caption that no row expects, so a match can only come from the
        // registration.
        TMyLinkLabel* link = label(c.label, "Edit this site... (Ctrl+M)");
        links.RegisterLabel(c.action, *link, c.ctrlKey);
        EXPECT_EQ(link->Caption(), c.caption) << c.label;
        EXPECT_EQ(link->isEnabled(), c.enabled) << c.label;
        EXPECT_TRUE(labelsFor(c.linkedTo).contains(c.label)) << c.label;
    }
    // The order is that of registration, not of the alphabet: EditSiteLnk3 was registered first.
    EXPECT_EQ(labelsFor("modac"), (QStringList{"EditSiteLnk3", "EditSiteLnk"}));

    // The action's hint describes its links to assistive technology.
    links.FindAction("ModAc")->setStatusTip("Changes the selected site");
    links.SetLabelProperties("ModAc");
    EXPECT_EQ(window.findChild<TMyLinkLabel*>("EditSiteLnk3")->accessibleDescription(),
              "Changes the selected site");
}

// The label name is checked before the action name. In the fourth row both are wrong, yet the
// duplicate label is what gets reported. Label names clash in any case, and the message repeats
// the caller's spelling, as with COPYUSERLNK.
TEST_F(ActLblLnksTest, RegistrationErrorsNameTheLabelAndLeaveTheTableAlone) {
    links.RegisterLabel("UserCpy", *label("CopyUserLnk"), true);
    const struct {
        const char* action;
        const char* label;
        const char* message;
    } cases[] = {
        {"UserCpy", "CopyUserLnk", "Label CopyUserLnk name already registered."},
        {"PassCpy", "CopyUserLnk", "Label CopyUserLnk name already registered."},
        {"PassCpy", "COPYUSERLNK", "Label COPYUSERLNK name already registered."},
        {"Nothing", "CopyUserLnk", "Label CopyUserLnk name already registered."},
        {"UrlCopy", "CopyURLLnk", "Can't register CopyURLLnk: UrlCopy is not in the action list."},
        {"", "CopyURLLnk", "Can't register CopyURLLnk:  is not in the action list."},
    };
    const QStringList before = wholeTable();
    for (const auto& c : cases) {
        // A new object on each pass, so a duplicate has to be recognised by its name and not by
        // its address.
        TMyLinkLabel* link = label(c.label);
        try {
            links.RegisterLabel(c.action, *link, true);
            ADD_FAILURE() << "registered " << c.label << " for " << c.action;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_EQ(link->Caption(), "Text from the window");
        // Both checks must come before the label is written to: after a failure it still has its
        // first caption and no click handler.
        EXPECT_FALSE(link->OnClick);
        EXPECT_EQ(wholeTable(), before);
    }
}

// Two labels share one action, and the one registered second is clicked first. The entries in ran
// therefore show that each click passes its own label as sender, not the first or last one
// registered.
TEST_F(ActLblLnksTest, AClickRunsTheActionsHandlerWithTheLabelAsSender) {
    TMyLinkLabel* main = label("CopyPasswordLnk");
    TMyLinkLabel* popup = label("CopyPasswordLnk2");
    links.RegisterLabel("PassCpy", *main, true);
    links.RegisterLabel("PassCpy", *popup, true);
    window.show();
    click(popup);
    click(main);
    EXPECT_EQ(ran, (QStringList{"PassCpy by CopyPasswordLnk2", "PassCpy by CopyPasswordLnk"}));
}

TEST_F(ActLblLnksTest, ActionChangesThroughTheTableReachEveryLabel) {
    TMyLinkLabel* edit = label("EditSiteLnk");
    TMyLinkLabel* edit2 = label("EditSiteLnk2");
    TMyLinkLabel* url = label("CopyURLLnk");
    links.RegisterLabel("ModAc", *edit, true);
    links.RegisterLabel("ModAc", *edit2, false);
    links.RegisterLabel("URLCpy", *url, true);
    window.show();

    // The unknown name stands between two known ones on purpose: it must be skipped without ending
    // the loop, so that URLCpy after it is still disabled.
    links.SetMultipleActionEnabled({"ModAc", "NoSuchAction", "urlcpy"}, false);
    EXPECT_FALSE(list.find("ModAc")->isEnabled());
    EXPECT_FALSE(list.find("URLCpy")->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(edit2->isEnabled());
    EXPECT_FALSE(url->isEnabled());
    // The handler is still linked at this point, so the disabled state alone keeps ran empty.
    click(edit);
    EXPECT_TRUE(ran.isEmpty());

    links.SetActionEnabled("modac", true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit2->isEnabled());
    EXPECT_FALSE(url->isEnabled());

    links.SetActionCaption("ModAc", "Change this site...");
    EXPECT_EQ(list.find("ModAc")->text(), "Change this site...");
    // Whether the shortcut is shown is remembered per label from its registration: edit asked for
    // it and edit2 did not, so one new text gives two different captions.
    EXPECT_EQ(edit->Caption(), "Change this site... (Ctrl+E)");
    EXPECT_EQ(edit2->Caption(), "Change this site...");

    links.SetActionAction("ModAc",
                          [this](QObject* sender) { ran << "new " + sender->objectName(); });
    // The same handler is reached in two ways with different senders: a click passes the label,
    // trigger() passes the action itself.
    click(edit2);
    list.find("ModAc")->trigger();
    EXPECT_EQ(ran, (QStringList{"new EditSiteLnk2", "new ModAc"}));

    // Unknown names change nothing and report nothing.
    links.SetActionEnabled("Nothing", false);
    links.SetActionCaption("Nothing", "x");
    links.SetActionAction("Nothing", {});
    links.SetLabelEnabled("Nothing");
    links.SetLabelProperties("Nothing");
    EXPECT_TRUE(edit->isEnabled());
}

// A label holds what was last applied to it, so changes made on the action itself stay unseen
// until a reapply call. The three flags in each row say which parts that call brings over: the two
// enabling calls leave caption and handler as they were.
TEST_F(ActLblLnksTest, DirectActionChangesReachLabelsWhenReapplied) {
    TMyLinkLabel* add = label("NewSiteLnk");
    TMyLinkLabel* user = label("CopyUserLnk");
    links.RegisterLabel("AddAc", *add, true);
    links.RegisterLabel("UserCpy", *user, true);
    window.show();
    // Changes the actions behind the table's back. The lambda copies name, which points to a
    // string literal and so stays valid after the loop.
    auto changeDirectly = [this] {
        for (const char* name : {"AddAc", "UserCpy"}) {
            list.find(name)->setEnabled(false);
            list.find(name)->setText(QString(name) + " changed");
            list.find(name)->OnExecute = [this, name](QObject*) { ran << QString(name) + " new"; };
        }
    };
    const struct {
        const char* reapply;
        std::function<void(TActionLabelLinks&)> call;
        bool enabledFollows, captionFollows, handlerFollows;
    } cases[] = {
        {"SetLabelEnabled", [](auto& l) { l.SetLabelEnabled("addac"); }, true, false, false},
        {"SetLabelsEnabled", [](auto& l) { l.SetLabelsEnabled(); }, true, false, false},
        {"SetLabelProperties", [](auto& l) { l.SetLabelProperties("AddAc"); }, true, true, true},
        {"SetAllLabelsProperties", [](auto& l) { l.SetAllLabelsProperties(); }, true, true, true},
    };
    for (const auto& c : cases) {
        // Every round first goes back to a known state through the table, which updates the labels
        // at once. Otherwise the caption or handler left by the round before could pass for the
        // result of this one.
        links.SetMultipleActionEnabled({"AddAc", "UserCpy"}, true);
        links.SetActionCaption("AddAc", "Add");
        links.SetActionAction("AddAc", [this](QObject*) { ran << "AddAc old"; });
        changeDirectly();
        EXPECT_TRUE(add->isEnabled()) << c.reapply; // nothing follows by itself
        c.call(links);
        EXPECT_EQ(!add->isEnabled(), c.enabledFollows) << c.reapply;
        EXPECT_EQ(add->Caption() == "AddAc changed (Ctrl+A)", c.captionFollows) << c.reapply;
        ran.clear();
        // The call under test has just disabled the label, and a disabled one would not run its
        // handler. The action itself is still disabled here, so the click depends on the label's
        // state alone.
        add->setEnabled(true);
        click(add);
        EXPECT_EQ(ran, QStringList{c.handlerFollows ? "AddAc new" : "AddAc old"}) << c.reapply;
    }
    // SetLabelEnabled and SetLabelProperties touched only their own action's labels.
    EXPECT_FALSE(user->isEnabled());
    // The last round reapplied every action, so this label now shows the direct changes to UserCpy
    // as well.
    EXPECT_EQ(user->Caption(), "UserCpy changed (Ctrl+N)");
}

TEST_F(ActLblLnksTest, UnregisteringUnlinksButKeepsTheLabelsLook) {
    TMyLinkLabel* a = label("NewSiteLnk");
    TMyLinkLabel* b = label("NewSiteLnk2");
    TMyLinkLabel* c = label("NewSiteLnk3");
    TMyLinkLabel* u = label("CopyUserLnk");
    links.RegisterLabel("AddAc", *a, true);
    links.RegisterLabel("AddAc", *b, true);
    links.RegisterLabel("AddAc", *c, true);
    links.RegisterLabel("UserCpy", *u, true);
    links.SetActionEnabled("AddAc", false);

    links.UnRegisterLabel("UserCpy", "newsitelnk2"); // not that action's label
    EXPECT_EQ(labelsFor("AddAc"), (QStringList{"NewSiteLnk", "NewSiteLnk2", "NewSiteLnk3"}));
    links.UnRegisterLabel("AddAc", "newsitelnk2");
    EXPECT_EQ(labelsFor("AddAc"), (QStringList{"NewSiteLnk", "NewSiteLnk3"}));
    // Unlinking clears the click handler but undoes nothing else: the caption and the disabled
    // state stay as AddAc last set them.
    EXPECT_FALSE(b->OnClick);
    EXPECT_EQ(b->Caption(), "Add a new site... (Ctrl+A)");
    EXPECT_FALSE(b->isEnabled());

    // Without an action name the label is looked up across the whole table, again in any case.
    links.UnRegisterLabel("COPYUSERLNK");
    EXPECT_TRUE(labelsFor("UserCpy").isEmpty());
    EXPECT_FALSE(u->OnClick);

    links.UnRegisterLabels("addac");
    EXPECT_TRUE(labelsFor("AddAc").isEmpty());
    EXPECT_FALSE(a->OnClick);
    EXPECT_FALSE(c->OnClick);

    // A name is free again once unlinked.
    links.RegisterLabel("PassCpy", *b, true);
    // The label was left disabled by AddAc. Registering it for PassCpy applies that action's
    // state, which enables it again.
    EXPECT_EQ(labelsFor("PassCpy"), QStringList{"NewSiteLnk2"});
    EXPECT_TRUE(b->isEnabled());

    QStringList appended{"kept"};
    links.ListLabelsFor("passcpy", appended);
    links.ListLabelsFor("Nothing", appended);
    EXPECT_EQ(appended, (QStringList{"kept", "NewSiteLnk2"}));
}

// Counts close events instead of looking at visibility alone. QWidget::close() sends the event to
// a hidden window too, so a count of 0 proves that the window was not asked to close.
class Popup : public QWidget {
public:
    explicit Popup(const QString& name) { setObjectName(name); }
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        QWidget::closeEvent(event);
    }
};

// Covers a window that is registered and shown, one that is registered but hidden, and one that is
// shown but not registered. Only the first may be closed. Window names clash in any case, and a
// name can be used again once its window is unregistered.
TEST_F(ActLblLnksTest, ClosePopupsClosesTheVisibleRegisteredWindows) {
    Popup menu2("PopupMenu2Frm"), menu3("PopupMenu3Frm"), other("NavFrm");
    links.RegisterPopup(menu2);
    links.RegisterPopup(menu3);
    links.ClosePopups(); // none visible
    EXPECT_EQ(menu2.closes + menu3.closes, 0);

    menu2.show();
    other.show();
    links.ClosePopups();
    EXPECT_EQ(menu2.closes, 1);
    EXPECT_FALSE(menu2.isVisible());
    EXPECT_EQ(menu3.closes, 0); // hidden: not touched
    EXPECT_TRUE(other.isVisible());

    Popup sameName("popupmenu2frm");
    try {
        links.RegisterPopup(sameName);
        ADD_FAILURE() << "registered a second PopupMenu2Frm";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Popup form already registered");
    }

    links.UnRegisterPopup(menu2);
    menu2.show();
    links.ClosePopups();
    EXPECT_TRUE(menu2.isVisible());
    links.UnRegisterPopup(menu2); // no longer there: nothing happens
    links.RegisterPopup(sameName);
}

} // namespace
} // namespace korvane
