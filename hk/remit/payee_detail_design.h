// The payee's detail fields as the payee-book editor and the import review
// lay them out: the number with its automatic-number button, the account,
// the name and address, the correspondent bank, the bank type and the hint
// on the size of the texts. The windows place their own heading above and
// the bank picker's panel below.
#pragma once

class TCustomForm;
class TWinControl;

namespace PayeeDetailDesign {

// Places the fields on `parent`, the row of the payee number at `top`; the
// hint box stands at `hintLeft` beside the bank type.
void Place(TCustomForm& form, TWinControl* parent, int top, int hintLeft);

}  // namespace PayeeDetailDesign
