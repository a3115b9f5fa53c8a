#pragma once

#include "profiles/ui/wizard_page.h"

class QLabel;
class QWidget;

// Page 5: the kinds of help the person needs, and notes on their care.
class SupportPage : public ProfilePage
{
    Q_OBJECT
public:
    SupportPage(wizard_pages::Host& host, QWidget* parent);

    QString title() const override { return QStringLiteral("Care & Support Needs"); }

protected:
    // The profile type as page 1 now says it; the focus on the first box.
    void refresh() override;

private:
    QLabel* m_profile_type;
    QWidget* m_first = nullptr;
};
