#pragma once
// A measurement bench for tests and benchmarks: the simulated board with its
// acquisition side, heads on both channels, and the program's measurement engine on
// a data map prepared the way housekeeping leaves it after setting a head up.
#include "board/Acquisition.h"
#include "board/Board.h"
#include "datamap/DataStore.h"
#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "instrument/FPGAInterface.h"
#include "instrument/I2CInterface.h"
#include "instrument/LookupTable.h"
#include "instrument/MeasurementEngine.h"
#include "platform/kernel/Clock.h"

#include <memory>

namespace measure_rig
{
struct ChannelSetup
{
    int family = 1;
    int ampMode = 0;
    int range = 6;
    int mode = 1;
    int units = 2;
    double power = 1e-3;
    double wavelength = 633;
    double frequency = 0;
    unsigned filter = 0;
    int thermPredict = 0;
};

// A continuous-wave set-up of one head under a light of the given power.
inline ChannelSetup Cw(int family, int ampMode, int range, double watts, int units = 2,
                       unsigned filter = 100)
{
    ChannelSetup s;
    s.family = family;
    s.ampMode = ampMode;
    s.range = range;
    s.power = watts;
    s.units = units;
    s.filter = filter;
    return s;
}

class Rig
{
public:
    Rig() : acq(board)
    {
        platform::clock::SetSimulated(true);
        board.Attach();
        dm = CDataManager::GetInstance();
        CFPGAInterface::GetInstance();
        // As housekeeping starts: the I2C unit and the expanders of both boards.
        for (BYTE ch = 0; ch < 2; ++ch)
            CI2CInterface::GetInstance()->ResetExpanders(ch);
        // The singletons the engine works on start as a fresh program has them, whatever
        // an earlier rig left: the tables' mode state, the stores, the head temperature.
        for (int ch = 0; ch < 2; ++ch)
        {
            *CLookupTable::GetInstance(ch) = CLookupTable(ch);
            dm->SetStoreRecording(ch, 0);
            dm->SetStoreContinuous(ch, 0);
            dm->SetStoreInterval(ch, 1);
            dm->SetStoreSize(ch, CDataStore::kDefaultSize);
            dm->ClearStore(ch);
            dm->SetDetectorTemp(ch, 25.0f);
        }
    }
    ~Rig()
    {
        engine.reset();
        for (int ch = 0; ch < 2; ++ch)
            dm->SetDetectorData(ch, nullptr);
        board.Detach();
    }

    // Plugs the family's default head, sets the light and prepares the channel.
    void Setup(int ch, const ChannelSetup& c)
    {
        ch = ch ? 1 : 0;
        head[ch] = board::DefaultHead(c.family);
        board.PlugHead(ch, board::BuildHeadImage(head[ch]));
        board.SetLight(ch, board::Light{c.power, c.wavelength, c.frequency});

        CDetectorData* det = CDetectorData::CreateRecord(static_cast<BYTE>(ch), 0);
        det->SetSatLevel(head[ch].satLevel, FALSE);
        det->SetSpotSize(head[ch].area, FALSE);
        det->SetTimeConstant(head[ch].timeConstant, FALSE);
        dm->SetDetectorData(ch, det);
        dm->SetDetectorType(ch, c.family);

        responsivity[ch] = static_cast<float>(board::HeadResponsivity(head[ch], c.wavelength, false));
        dm->SetMode(ch, static_cast<enumModes>(c.mode));
        dm->SetUnits(ch, static_cast<enumUnitType>(c.units));
        dm->SetWL(ch, static_cast<unsigned short>(c.wavelength));
        dm->SetResponsivity(ch, responsivity[ch]);
        dm->SetAmpMode(ch, static_cast<T_I2C_AMP_MODE>(c.ampMode));
        dm->SetRangeMode(ch, RANGEMODE_MANUAL);
        dm->SetTrigState(ch, TRIGGER_STATE_TRIGGERED);
        dm->SetTrigStart(ch, TRIGGER_START_NONE);
        dm->SetTrigStop(ch, TRIGGER_STOP_NONE);
        dm->SetZeroOffset(ch, 0.0f);
        dm->SetMultiplier1(ch, 1.0f);
        dm->SetMultiplier2(ch, 1.0f);
        dm->SetOffset1(ch, 0.0f);
        dm->SetRdgDetTemp(ch, 0);
        dm->SetRangeing(ch, 0);
        dm->SetThermPredict(ch, c.thermPredict);
        dm->SetDigitalFilter(ch, c.filter);
        dm->SetMeasTimeout(ch, 1000);
        dm->SetRMSWindow(ch, 100);
        CI2CInterface::GetInstance()->SetAmpMode(static_cast<BYTE>(ch), static_cast<T_I2C_AMP_MODE>(c.ampMode));
        SetRange(ch, c.range);

        // As housekeeping applies a new mode.
        CLookupTable* t = CLookupTable::GetInstance(ch);
        t->m_ampMode = c.ampMode;
        t->m_responsivity = responsivity[ch];
        t->m_spotSize = head[ch].area;
        t->m_armed = 0;
        t->ComputeRangeTable();
        t->UpdateFullScales(c.units);
        t->ResetStatistics();
        CFPGAInterface::GetInstance()->SetInputSelect(static_cast<BYTE>(ch), (c.mode == 6 || c.mode == 7) ? 5 : 0);
    }

    // The range through the program's I2C interface and in the data map.
    void SetRange(int ch, int range)
    {
        CI2CInterface::GetInstance()->SetRange(static_cast<BYTE>(ch), range);
        dm->SetRange(ch, static_cast<unsigned short>(range));
    }

    void Start(int channels = 2)
    {
        dm->SetAnalogChan(channels);
        dm->SetRun(1);
        dm->SetPwrMgmtState(PWR_MGMT_ON);
        dm->SetCalibration(0);
        dm->SetTriggerExtEnable(3);
        engine = std::make_unique<CMeasurementEngine>();
    }

    bool Fire(unsigned n = 1) { return acq.Fire(n); }

    board::Board board;
    board::Acquisition acq;
    CDataManager* dm = nullptr;
    std::unique_ptr<CMeasurementEngine> engine;
    board::HeadDescription head[2];
    float responsivity[2] = {1.0f, 1.0f};
};
} // namespace measure_rig
