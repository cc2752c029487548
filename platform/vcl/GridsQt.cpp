// The grid's in-place editor's window: the line edit it is made of, placed as the cell's text is drawn.
#include "platform/vcl/Grids.h"

#include <QLineEdit>

namespace Grids {

// The text being edited sits where the cell draws it (two pixels in from the cell's top left), not centred.
void TInplaceEdit::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    TCustomEdit::ApplyParamsToWidget(W, Params);
    if (auto *line = qobject_cast<QLineEdit *>(W)) {
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->setTextMargins(-3, -2, 0, 0); // less the edit's own margins
    }
}

} // namespace Grids
