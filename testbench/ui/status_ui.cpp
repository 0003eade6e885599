/*
 * Messages of a sequence end up in the form's own ShowMessage.
 */
#include "testbench/ui/status_ui.h"

#include "testbench/ui/form.h"

FormSequenceUi::FormSequenceUi(TForm1* form, QLineEdit* status, QProgressBar* progress)
    : WindowSequenceUi(form, status, progress, [form](const QString& t) { form->ShowMessage(t); })
{
}
