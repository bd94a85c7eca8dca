/*
 * Draws ten random numbers into Zahlen, lists them, sorts them in place and lists them again. Each
 * of the two commands greys its own button and enables the other's, so a sort follows a fresh
 * draw. FormCreate must have run before either, because both index Zahlen up to ten.
 */
#include "uKalvero.h"

#include "bubblesort.h"
#include "messagedlg.h"
#include "runtime.h"
#include "ui_uKalvero.h"

namespace {

constexpr std::size_t AnzahlZahlen = 10;

const QString Information
    = QStringLiteral("Kalvero (V1.0)\r"
                     "Demonstrationsprogramm zum Kalvero-Sortieralgorithmus.\r"
                     "\r"
                     "Erika Mustermann, 2026\r"
                     "\r"
                     "Dieses Programm darf frei benutzt, kopiert und\r"
                     "weitergegeben werden. Für Schäden durch seine\r"
                     "Benutzung wird keine Haftung übernommen.\r"
                     "\r"
                     "Kontakt: erika.mustermann@example.org");

} // namespace

TForm1::TForm1(QWidget *parent)
    : TForm(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
}

// Defined here, where Ui::TForm1 is complete, as the unique_ptr needs to delete it.
TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    Randomize();
    Zahlen.resize(AnzahlZahlen);
}

void TForm1::BitBtnErzeugenClick()
{
    ui->BitBtnErzeugen->setEnabled(false);
    ui->BitBtnBubbleSort->setEnabled(true);
    ui->LstBoxUnsortiert->clear();
    ui->LstBoxSortiert->clear();
    for (std::size_t i = 0; i < AnzahlZahlen; ++i) {
        // Random(100) gives 0 to 99, so the values run from 1 to 100.
        const std::int32_t zahl = Random(100) + 1;
        Zahlen[i] = zahl;
        ui->LstBoxUnsortiert->addItem(IntToStr(zahl));
    }
}

void TForm1::BitBtnBubbleSortClick()
{
    ui->BitBtnErzeugen->setEnabled(true);
    ui->BitBtnBubbleSort->setEnabled(false);
    // Sorting overwrites the drawn order in Zahlen; from here on only the left list still shows
    // it.
    Kalvero();
    for (std::size_t i = 0; i < AnzahlZahlen; ++i)
        ui->LstBoxSortiert->addItem(IntToStr(Zahlen[i]));
}

void TForm1::BitBtnInformationClick()
{
    MessageDlg(Information, TMsgDlgType::mtInformation, mbOK);
}

void TForm1::BitBtnSchliessenClick()
{
    Close();
}

void TForm1::Kalvero()
{
    bubbleSort(Zahlen);
}
