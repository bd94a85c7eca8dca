#pragma once

// The program's one window: a series of ten random numbers, listed as drawn on
// the left and, after a bubble sort, ascending on the right. "Erzeugen" and
// "Sortieren" take turns, so every series is shown once as drawn and then once
// sorted; the enabled states of those two buttons are the program's only state.

#include "tform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class TForm1;
}

class TForm1 : public TForm
{
    Q_OBJECT

    // The nine controls, built from the form definition uKalvero.ui.
    std::unique_ptr<Ui::TForm1> ui;
    // The series: ten values from 1 to 100 once drawn.
    std::vector<std::int32_t> Zahlen;

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

public slots:
    void BitBtnErzeugenClick();
    void BitBtnBubbleSortClick();
    void BitBtnInformationClick();
    void BitBtnSchliessenClick();
    void FormCreate();
    void Kalvero();
};
