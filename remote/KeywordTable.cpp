/*
 * Holds the constant list that ties command classes to their keyword paths, and hands it out as a
 * pointer and a count. An entry pairs a factory with one or two full paths in the form
 * RegisterCommand takes: the parts before the last ':' are folders, the last part is the leaf.
 * Nothing is created until a factory is called. Spellings are listed in full, not derived: PM:CHAN
 * and PM:CHANNEL are both present, while PM:CHANN is not. The two forms may also lie in different
 * folders, as PM:VERSION and VF do, or PM:ANLG:OUT and PM:ANALOG:OUT.
 */
#include "remote/KeywordTable.h"

#include "remote/commands/AmplifierCommands.h"
#include "remote/commands/DataStoreCommands.h"
#include "remote/commands/DetectorCommands.h"
#include "remote/commands/FilterStatsCommands.h"
#include "remote/commands/FlashCommands.h"
#include "remote/commands/ImageCommand.h"
#include "remote/commands/ManufacturingCommands.h"
#include "remote/commands/MeasurementCommands.h"
#include "remote/commands/SystemCommands.h"
#include "remote/commands/TriggerCommands.h"

#include <iterator>

namespace
{
// clang-format off
const CommandClassEntry kCommands[] = {
    // root
    {L"CStarCAL", &MakeCommand<CStarCAL>, {L"*CAL"}},
    {L"CStarIDN", &MakeCommand<CStarIDN>, {L"*IDN"}},
    {L"CStarRCL", &MakeCommand<CStarRCL>, {L"*RCL"}},
    {L"CStarRST", &MakeCommand<CStarRST>, {L"*RST"}},
    {L"CStarSAV", &MakeCommand<CStarSAV>, {L"*SAV"}},
    {L"CStarSTB", &MakeCommand<CStarSTB>, {L"*STB"}},
    {L"CAddress", &MakeCommand<CAddress>, {L"ADDR", L"ADDRESS"}},
    {L"CBeep", &MakeCommand<CBeep>, {L"BEEP"}},
    {L"CBuild", &MakeCommand<CBuild>, {L"BUILD"}},
    {L"CDelay", &MakeCommand<CDelay>, {L"DELAY"}},
    {L"CEcho", &MakeCommand<CEcho>, {L"ECHO"}},
    {L"CEquipment", &MakeCommand<CEquipment>, {L"EQUIP", L"EQUIPMENT"}},
    {L"CErrors", &MakeCommand<CErrors>, {L"ERR", L"ERRORS"}},
    {L"CErrorstring", &MakeCommand<CErrorstring>, {L"ERRSTR"}},
    {L"CSystemConfig", &MakeCommand<CSystemConfig>, {L"HWCONFIG"}},
    {L"CMemStats", &MakeCommand<CMemStats>, {L"MEMSTAT"}},
    {L"CEsc", &MakeCommand<CEsc>, {L"ESC", L"ESCAPE"}},
    {L"CLocal", &MakeCommand<CLocal>, {L"LOCAL"}},
    {L"DirCmd", &MakeCommand<DirCmd>, {L"DIR"}},
    {L"AppChecksumCmd", &MakeCommand<AppChecksumCmd>, {L"APPCS"}},
    // DISP
    {L"CBright", &MakeCommand<CBright>, {L"DISP:BRIGHT"}},
    {L"CDispChan", &MakeCommand<CDispChan>, {L"DISP:CHAN", L"DISP:CHANNEL"}},
    {L"CDispRemErr", &MakeCommand<CDispRemErr>, {L"DISP:REMERR"}},
    {L"CDispScreen", &MakeCommand<CDispScreen>, {L"DISP:SCR", L"DISP:SCREEN"}},
    // PM
    {L"CAtt", &MakeCommand<CAtt>, {L"PM:ATT", L"PM:ATTENUATOR"}},
    {L"CAttsn", &MakeCommand<CAttsn>, {L"PM:ATTSN"}},
    {L"CAutoRange", &MakeCommand<CAutoRange>, {L"PM:AUTO", L"PM:AUTORANGE"}},
    {L"CCalDate", &MakeCommand<CCalDate>, {L"PM:CALDATE"}},
    {L"CCalTemp", &MakeCommand<CCalTemp>, {L"PM:CALTEMP"}},
    {L"CChannel", &MakeCommand<CChannel>, {L"PM:CHAN", L"PM:CHANNEL"}},
    {L"CCond", &MakeCommand<CCond>, {L"PM:COND"}},
    {L"CModel", &MakeCommand<CModel>, {L"PM:DETMODEL"}},
    {L"CSerialNum", &MakeCommand<CSerialNum>, {L"PM:DETSN"}},
    {L"CDetSize", &MakeCommand<CDetSize>, {L"PM:DETSIZE"}},
    {L"CSpotSize", &MakeCommand<CSpotSize>, {L"PM:SPOTSIZE"}},
    {L"CSatLevel", &MakeCommand<CSatLevel>, {L"PM:SATLEVEL"}},
    {L"CFilter", &MakeCommand<CFilter>, {L"PM:FILT", L"PM:FILTER"}},
    {L"CFreq", &MakeCommand<CFreq>, {L"PM:FREQ", L"PM:FREQUENCY"}},
    {L"CAnalFilt", &MakeCommand<CAnalFilt>, {L"PM:ANLGFILT", L"PM:ANALOGFILTER"}},
    {L"CDigFilt", &MakeCommand<CDigFilt>, {L"PM:DIGFILT", L"PM:DIGITALFILTER"}},
    {L"CLambda", &MakeCommand<CLambda>, {L"PM:L", L"PM:LAMBDA"}},
    {L"CMode", &MakeCommand<CMode>, {L"PM:MODE"}},
    {L"CPower", &MakeCommand<CPower>, {L"PM:P", L"PM:POWER"}},
    {L"CStreamPower", &MakeCommand<CStreamPower>, {L"PM:STREAM"}},
    {L"CLMC", &MakeCommand<CLMC>, {L"PM:LMC"}},
    {L"CPowerWithStatus", &MakeCommand<CPowerWithStatus>, {L"PM:PWS"}},
    {L"CRange", &MakeCommand<CRange>, {L"PM:RAN", L"PM:RANGE"}},
    {L"CResponsivity", &MakeCommand<CResponsivity>, {L"PM:RESP", L"PM:RESPONSIVITY"}},
    {L"CRun", &MakeCommand<CRun>, {L"PM:RUN"}},
    {L"CDetTemp", &MakeCommand<CDetTemp>, {L"PM:T", L"PM:TEMP"}},
    {L"CDetectorPower", &MakeCommand<CDetectorPower>, {L"PM:DP", L"PM:DPOWER"}},
    {L"CCorrectionParams", &MakeCommand<CCorrectionParams>, {L"PM:CORR"}},
    {L"CTempPoll", &MakeCommand<CTempPoll>, {L"PM:TEMPPOLL"}},
    {L"AppVersion", &MakeCommand<AppVersion>, {L"PM:VERSION", L"VF"}},
    {L"CZero", &MakeCommand<CZero>, {L"PM:ZERO"}},
    {L"CZerostore", &MakeCommand<CZerostore>, {L"PM:ZEROSTO", L"PM:ZEROSTORE"}},
    {L"CZerovalue", &MakeCommand<CZerovalue>, {L"PM:ZEROVAL", L"PM:ZEROVALUE"}},
    {L"CUnits", &MakeCommand<CUnits>, {L"PM:UNIT", L"PM:UNITS"}},
    // PM:DS
    {L"CBuffer", &MakeCommand<CBuffer>, {L"PM:DS:BUF", L"PM:DS:BUFFER"}},
    {L"CBufferClear", &MakeCommand<CBufferClear>, {L"PM:DS:CL", L"PM:DS:CLEAR"}},
    {L"CBufferCount", &MakeCommand<CBufferCount>, {L"PM:DS:C", L"PM:DS:COUNT"}},
    {L"CBufferEnable", &MakeCommand<CBufferEnable>, {L"PM:DS:EN", L"PM:DS:ENABLE"}},
    {L"CBufferInterval", &MakeCommand<CBufferInterval>, {L"PM:DS:INT", L"PM:DS:INTERVAL"}},
    {L"CBufferSave", &MakeCommand<CBufferSave>, {L"PM:DS:SAVEBUFFER", L"PM:DS:BUFFERSAVE"}},
    {L"CBufferSize", &MakeCommand<CBufferSize>, {L"PM:DS:SIZE"}},
    {L"CBufferStart", &MakeCommand<CBufferStart>, {L"PM:DS:START"}},
    {L"CBufferStop", &MakeCommand<CBufferStop>, {L"PM:DS:STOP"}},
    {L"CBufferGet", &MakeCommand<CBufferGet>, {L"PM:DS:GET"}},
    {L"CBufferUnits", &MakeCommand<CBufferUnits>, {L"PM:DS:UNIT", L"PM:DS:UNITS"}},
    // PM:ANLG and PM:ANALOG
    {L"CAnalogOut", &MakeCommand<CAnalogOut>, {L"PM:ANLG:OUT", L"PM:ANALOG:OUT"}},
    {L"CAnalogImpedance", &MakeCommand<CAnalogImpedance>, {L"PM:ANLG:IMP", L"PM:ANALOG:IMP"}},
    // PM:MAX, PM:MIN
    {L"CLambdaMax", &MakeCommand<CLambdaMax>, {L"PM:MAX:L", L"PM:MAX:LAMBDA"}},
    {L"CPowerMax", &MakeCommand<CPowerMax>, {L"PM:MAX:P", L"PM:MAX:POWER"}},
    {L"CRangeMax", &MakeCommand<CRangeMax>, {L"PM:MAX:RAN", L"PM:MAX:RANGE"}},
    {L"CLambdaMin", &MakeCommand<CLambdaMin>, {L"PM:MIN:L", L"PM:MIN:LAMBDA"}},
    {L"CPowerMin", &MakeCommand<CPowerMin>, {L"PM:MIN:P", L"PM:MIN:POWER"}},
    // PM:REF
    {L"CRefValue", &MakeCommand<CRefValue>, {L"PM:REF:VAL", L"PM:REF:VALUE"}},
    {L"CRefStore", &MakeCommand<CRefStore>, {L"PM:REF:STO", L"PM:REF:STORE"}},
    // PM:RMS
    {L"CRMSCutoffFreq", &MakeCommand<CRMSCutoffFreq>, {L"PM:RMS:FREQ", L"PM:RMS:FREQUENCY"}},
    {L"CRMSWindowSize", &MakeCommand<CRMSWindowSize>, {L"PM:RMS:TIME"}},
    // PM:TRIG
    {L"CTrigExt", &MakeCommand<CTrigExt>, {L"PM:TRIG:EXT", L"PM:TRIG:EXTERNAL"}},
    {L"CTrigEdge", &MakeCommand<CTrigEdge>, {L"PM:TRIG:EDGE"}},
    {L"CTrigStart", &MakeCommand<CTrigStart>, {L"PM:TRIG:START"}},
    {L"CTrigStop", &MakeCommand<CTrigStop>, {L"PM:TRIG:STOP"}},
    {L"CTrigState", &MakeCommand<CTrigState>, {L"PM:TRIG:STATE"}},
    {L"CTrigStopValue", &MakeCommand<CTrigStopValue>, {L"PM:TRIG:VALUE"}},
    {L"CTrigStopTime", &MakeCommand<CTrigStopTime>, {L"PM:TRIG:TIME"}},
    {L"CTrigHoldoff", &MakeCommand<CTrigHoldoff>, {L"PM:TRIG:HOLD", L"PM:TRIG:HOLDOFF"}},
    // PM:STAT
    {L"CStatsMax", &MakeCommand<CStatsMax>, {L"PM:STAT:MAX"}},
    {L"CStatsMin", &MakeCommand<CStatsMin>, {L"PM:STAT:MIN"}},
    {L"CStatsMean", &MakeCommand<CStatsMean>, {L"PM:STAT:MEAN"}},
    {L"CStatsMaxMin", &MakeCommand<CStatsMaxMin>, {L"PM:STAT:MAXMIN"}},
    {L"CStatsClear", &MakeCommand<CStatsClear>, {L"PM:STAT:CLEAR"}},
    {L"CStatsTypeSelection", &MakeCommand<CStatsTypeSelection>, {L"PM:STAT:TYPE"}},
    {L"CStatsSDev", &MakeCommand<CStatsSDev>, {L"PM:STAT:SDEV", L"PM:STAT:SDEVIATION"}},
    // PM:CAL
    {L"CABdCalData", &MakeCommand<CABdCalData>, {L"PM:CAL:RAM_READ"}},
    {L"AnalogCardEEpromRead", &MakeCommand<AnalogCardEEpromRead>, {L"PM:CAL:EE_READ"}},
    {L"CABdCalWriteAllAnalogEeprom", &MakeCommand<CABdCalWriteAllAnalogEeprom>, {L"PM:CAL:WR_ALL_AM_EE"}},
    {L"CABdPartNum", &MakeCommand<CABdPartNum>, {L"PM:CAL:PN"}},
    {L"CABdRevNum", &MakeCommand<CABdRevNum>, {L"PM:CAL:RN"}},
    {L"CABdSerNum", &MakeCommand<CABdSerNum>, {L"PM:CAL:SN"}},
    {L"CABdCalDate", &MakeCommand<CABdCalDate>, {L"PM:CAL:DATE"}},
    {L"CABdCalState", &MakeCommand<CABdCalState>, {L"PM:CAL:STATE"}},
    {L"CABdCalReady", &MakeCommand<CABdCalReady>, {L"PM:CAL:READY"}},
    {L"CABdTrimU54A", &MakeCommand<CABdTrimU54A>, {L"PM:CAL:U54A"}},
    {L"CABdTrimU54B", &MakeCommand<CABdTrimU54B>, {L"PM:CAL:U54B"}},
    {L"CABdVoltAmp", &MakeCommand<CABdVoltAmp>, {L"PM:CAL:VA"}},
    {L"CABdCurrAmp", &MakeCommand<CABdCurrAmp>, {L"PM:CAL:IA"}},
    {L"CABdADC", &MakeCommand<CABdADC>, {L"PM:CAL:ADC"}},
    {L"CABdCalSave", &MakeCommand<CABdCalSave>, {L"PM:CAL:SAVE"}},
    {L"CABdCalDflt", &MakeCommand<CABdCalDflt>, {L"PM:CAL:DEFAULT"}},
    {L"CPlsCalGain", &MakeCommand<CPlsCalGain>, {L"PM:CAL:PULSE"}},
    // PM:AMP
    {L"CAmpMode", &MakeCommand<CAmpMode>, {L"PM:AMP:MODE"}},
    {L"CAmpU22", &MakeCommand<CAmpU22>, {L"PM:AMP:U22"}},
    {L"CAmpU23", &MakeCommand<CAmpU23>, {L"PM:AMP:U23"}},
    {L"CAmpU25", &MakeCommand<CAmpU25>, {L"PM:AMP:U25"}},
    {L"CAmpU26", &MakeCommand<CAmpU26>, {L"PM:AMP:U26"}},
    // PM:DET, PM:DET:TIME
    {L"CDetType", &MakeCommand<CDetType>, {L"PM:DET:TYPE"}},
    {L"CDetImage", &MakeCommand<CDetImage>, {L"PM:DET:IMAGE"}},
    {L"CDetTimeConstant", &MakeCommand<CDetTimeConstant>, {L"PM:DET:TIME:CNST"}},
    {L"CDetRiseTime", &MakeCommand<CDetRiseTime>, {L"PM:DET:TIME:RISE"}},
    {L"CDetFallTime", &MakeCommand<CDetFallTime>, {L"PM:DET:TIME:FALL"}},
    {L"CDetTimeDelay", &MakeCommand<CDetTimeDelay>, {L"PM:DET:TIME:DLY"}},
    // PM:AC, PM:THERM and PM:THERMOPILE, PM:MEAS
    {L"CBacklightACPower", &MakeCommand<CBacklightACPower>, {L"PM:AC:BACKLIGHT", L"PM:AC:BL"}},
    {L"CPredictThermopile", &MakeCommand<CPredictThermopile>, {L"PM:THERM:PREDICT", L"PM:THERMOPILE:PREDICT"}},
    {L"CAutoscaleThermopile", &MakeCommand<CAutoscaleThermopile>, {L"PM:THERM:AUTOSCALE", L"PM:THERMOPILE:AUTOSCALE"}},
    {L"CMeasurementTimeout", &MakeCommand<CMeasurementTimeout>, {L"PM:MEAS:TIMEOUT"}},
    // PM:FLASH
    {L"Save2ExtFlash", &MakeCommand<Save2ExtFlash>, {L"PM:FLASH:COPY_TXT_FILES", L"COPYTXT"}},
    // OP, OP:FPGA, OP:FLASH, OP:DEBUG
    {L"CImage", &MakeCommand<CImage>, {L"OP:DI"}},
    {L"CWiggle", &MakeCommand<CWiggle>, {L"OP:WIG"}},
    {L"FPGA_Verion", &MakeCommand<FPGA_Verion>, {L"OP:FPGA:VERSION", L"FPGA_VER"}},
    {L"BackUp", &MakeCommand<BackUp>, {L"OP:BU"}},
    {L"FlashID", &MakeCommand<FlashID>, {L"OP:FLASH:ID", L"FID"}},
    {L"EnableIlDebug", &MakeCommand<EnableIlDebug>, {L"OP:DEBUG:EN", L"DBGEN"}},
    // MFG, MFG:CAL, MFG:FLASH
    {L"CMfgComstat", &MakeCommand<CMfgComstat>, {L"MFG:COMSTAT"}},
    {L"CMfgInstrSerNum", &MakeCommand<CMfgInstrSerNum>, {L"MFG:CAL:SN"}},
    {L"CMfgInstrModel", &MakeCommand<CMfgInstrModel>, {L"MFG:CAL:MODEL"}},
    {L"EraseInternalFlashDisk", &MakeCommand<EraseInternalFlashDisk>, {L"MFG:FLASH:ERASE_DISK"}},
    {L"DownloadBootSplah", &MakeCommand<DownloadBootSplah>, {L"MFG:FLASH:SPLASH"}},
    {L"COSDownload", &MakeCommand<COSDownload>, {L"MFG:FLASH:OS"}},
    {L"CBootDownload", &MakeCommand<CBootDownload>, {L"MFG:FLASH:BOOT"}},
    // MEM, DIG, AMP
    {L"CMemoryRead", &MakeCommand<CMemoryRead>, {L"MEM:READ"}},
    {L"CMemoryWrite", &MakeCommand<CMemoryWrite>, {L"MEM:WRITE"}},
    {L"CDigBdVersion", &MakeCommand<CDigBdVersion>, {L"DIG:IDN"}},
    {L"CAmpBdVersion", &MakeCommand<CAmpBdVersion>, {L"AMP:IDN"}},
};
// clang-format on
} // namespace

// Call a factory once per entry and register that one object under both forms; a second call makes
// a separate object, so state set through PM:L would not show through PM:LAMBDA. Test forms[1] for
// null before using it: BEEP gives one spelling, and the omitted element is filled with null. An
// entry may also lack a factory, so test create as well. Paths have to stay unique, because
// AddChild lets a later node replace an earlier one of the same name, and a command must not take
// a folder's name: a command at PM:DS would clash with PM:DS:COUNT.
const CommandClassEntry* GetKeywordTable(std::size_t& count)
{
    // Taken from the array itself, so adding or removing an entry needs no other change. It has to
    // be measured here, since the returned pointer no longer carries the length. The count is of
    // entries, not keywords: the CChannel entry adds one although it supplies both PM:CHAN and
    // PM:CHANNEL. Valid indexes run from 0 to count - 1, and no null entry marks the end of the
    // list.
    count = std::size(kCommands);
    // The array has static storage, so the pointer stays valid for the whole process and the
    // caller must not free it. Its contents are string literals and function addresses, fixed
    // before any constructor of a static object runs, so the list can be read even during
    // start-up. It is const and shared by all callers, which lets threads read it without a lock.
    return kCommands;
}
