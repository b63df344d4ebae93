#pragma once
// What the hints ask of the display that lists the stages with a hint: a stage's number in that
// list. It sits below the menus and the patterns so that the hint cover (a menu) can ask the
// formula display (a pattern family's) without either folder reaching into the other.

namespace cf {

class HintNumbers {
public:
    // The stage's position in the list, which numbers its stored hint bit; -1 when it has none.
    virtual int ReturnShisu(int num) const = 0;

protected:
    ~HintNumbers() = default;
};

}  // namespace cf
