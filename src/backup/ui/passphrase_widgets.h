#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>

#include "backup/encrypted_archive.h"

class QCheckBox;
class QLabel;
class QLineEdit;

using SharedPassphrase = std::shared_ptr<const encrypted_archive::Passphrase>;

// The create card's protection: "Protect this backup with a passphrase" (off at first), and
// when on, the passphrase typed twice with a strength hint and the sentence that a forgotten
// passphrase cannot be recovered.
class PassphraseFields : public QWidget
{
    Q_OBJECT
public:
    explicit PassphraseFields(QWidget* parent = nullptr);

    bool protect() const;
    // Throws ValidationError when the two entries break a rule; takes nothing.
    void check() const;
    // The passphrase in guarded memory; both entries are emptied.
    SharedPassphrase take();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCheckBox* m_protect;
    QWidget* m_details;
    QLineEdit* m_first;
    QLineEdit* m_repeat;
    QLabel* m_hint;
    QList<QLabel*> m_texts;
};

// Asks for the passphrase of an encrypted backup: masked, with a "Show" toggle. Returns
// nothing when cancelled. The entry is emptied before it returns.
SharedPassphrase ask_backup_passphrase(QWidget* parent);
