#include "platform/ui/Accessible.h"

#include "platform/ui/LinkControl.h"

#include <QAccessibleWidget>
#include <QLineEdit>

namespace korvane::ui {
namespace {

constexpr const char* secretProperty = "korvaneSecret";

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(TLinkControl* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return link()->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            link()->press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TLinkControl* link() const { return static_cast<TLinkControl*>(widget()); }
};

// Name, role, state and position only: no value and no text interface, so the contents
// cannot be read, also from a box that shows them in clear.
class SecretAccessible : public QAccessibleWidget {
public:
    explicit SecretAccessible(QWidget* control)
        : QAccessibleWidget(control, qobject_cast<QLineEdit*>(control) ? QAccessible::EditableText
                                                                       : QAccessible::StaticText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        state.editable = role() == QAccessible::EditableText;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? QString() : QAccessibleWidget::text(kind);
    }
};

// A plain panel: its hidden controls are left out of the tree altogether, so that what the
// windows hide under other panels (the login controls under the links, say) is not there for
// assistive technology to wander into.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

    int childCount() const override { return static_cast<int>(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = shownChildren();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(shownChildren().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> shownChildren() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children())
            if (auto* control = qobject_cast<QWidget*>(object);
                control && !control->isWindow() && !control->isHidden())
                shown << control;
        return shown;
    }
};

QAccessibleInterface* windowsOwn(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Only the plain panels the windows are built of, not the kinds of control based on them.
    const QString kind = QString::fromLatin1(widget->metaObject()->className());
    if ((kind == "QWidget" || kind == "QFrame") && className == kind &&
        !widget->property(secretProperty).toBool())
        return new PanelAccessible(widget);
    if (widget->property(secretProperty).toBool())
        return new SecretAccessible(widget);
    if (auto* link = qobject_cast<TLinkControl*>(widget))
        return new LinkAccessible(link);
    return nullptr;
}

QString withoutAccessMarks(QString text) {
    return text.replace("&&", QString(QChar(0))).remove('&').replace(QChar(0), "&");
}

} // namespace

void installAccessibility() {
    static const bool installed = (QAccessible::installFactory(windowsOwn), true);
    (void)installed;
}

// Registered at once: an interface made for the control before it was marked (Qt makes one
// when a name is set while assistive technology listens) would tell its text.
void markSecret(QWidget& control) {
    installAccessibility();
    control.setProperty(secretProperty, true);
    QAccessible::registerAccessibleInterface(new SecretAccessible(&control));
}

void nameBy(QLabel& caption, QWidget& control, const QString& name) {
    caption.setBuddy(&control);
    control.setAccessibleName(name.isEmpty() ? withoutAccessMarks(caption.text()) : name);
}

QLineEdit* passwordEdit(const QString& objectName, QLabel& caption, QWidget* parent,
                        const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setEchoMode(QLineEdit::Password);
    nameBy(caption, *box, name);
    markSecret(*box);
    return box;
}

} // namespace korvane::ui
