#include "forms/unit3.h"

#include "ui_unit3.h"

#include "controls/LayoutData.h"

TAboutBox1* AboutBox1 = nullptr;

TAboutBox1::TAboutBox1(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TAboutBox1>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    applyLayoutData(this);
    setFixedSize(size());
}

TAboutBox1::~TAboutBox1() = default;

void TAboutBox1::SpeedButton1Click()
{
}
