#pragma once
// File dialogs answered without a person: each dialog takes the next answer (empty, the
// cancel, once they run out) and is kept for the test to look at.
#include "desktop/filedialogs.h"

#include <QList>
#include <QStringList>

class FileDialogAnswers
{
public:
    explicit FileDialogAnswers(const QStringList &answers = QStringList())
        : answers(answers)
    {
        TarnFileDialog::setHook([this](const TarnFileDialog::Request &request) {
            requests.append(request);
            return this->answers.isEmpty() ? QString() : this->answers.takeFirst();
        });
    }
    ~FileDialogAnswers() { TarnFileDialog::clearHook(); }

    QStringList answers;
    QList<TarnFileDialog::Request> requests;
};
