/*
 * Turns the body of one I/O channel into writes in a batch and stops at the first member refused,
 * whose reason GroupReader keeps for the whole reader. take() first settles the number, the kind
 * and the list of channels that receive the settings; the steps after it read most values under
 * the settings channel's names and write them to that whole list. The kind has to come first
 * because deltaT, the scale ends and the unit are converted or checked by it. A refusal takes back
 * nothing that was already added to the batch.
 */
#include "json/iochannelreader.h"

#include "json/chainedreads.h"
#include "json/iochanneldocument.h"
#include "json/pt100delta.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"

#include <QObject>
#include <QStringList>

#include <cmath>

using namespace ioch;

namespace {

const int maxCallList = 3;
const int maxDelay = 3600;
const int maxLogtime = 65000;
const int maxPulseCntMode = 3;
// The highest scale end in stored form: the text 65.535 gives 65535 and just passes, and for a
// PT100 the same number stands for 655.35 ohm.
const qint64 maxRawScale = 65535;
// A pair measures slowly: it reports nothing sooner than this after a change.
const int lowestDelayOfAPair = 60;
// What a channel that leaves a pair becomes.
const int formerPartnerDelay = 5;
const int formerPartnerNonc = 1;

int storedKind(int channel)
{
    return getUint8SettingValue(key(channel, IoType));
}

} // namespace

// The members that need neither the kind nor the present reading. Those not listed (number,
// contact type, kind, deltaT, threshold values, scale ends and unit) have a check or a conversion
// of their own in take() and its helpers.
SettingGroup ioChannelMembers(int channel)
{
    using F = MemberForm;
    return {
        {key(channel, Nonc), F::Switch},
        {key(channel, Puls), F::Switch},
        {key(channel, CallList), F::Plain, maxCallList},
        {key(channel, IoName)},
        {key(channel, ReportRecover), F::Switch},
        {key(channel, ReportToServer), F::Switch},
        {key(channel, ThrEnabled1), F::Switch},
        {key(channel, ThrEnabled2), F::Switch},
        {key(channel, AlarmToServer), F::Switch},
        {key(channel, ThresholdText1)},
        {key(channel, ThresholdText2)},
        {key(channel, Delay), F::Plain, maxDelay},
        {key(channel, Logtime), F::Plain, maxLogtime},
        {key(channel, PulseTime)},
        {key(channel, PulseCntMode), F::Plain, maxPulseCntMode},
    };
}

QString channelKindMisfit(qint64 kind, bool noneAllowed, const QByteArray &allowed)
{
    // Where no kind is not allowed, a 0 goes on to the range test and is refused there as outside
    // 1 to 9.
    if (kind == IOTYPE_NONE && noneAllowed)
        return QString();
    if (kind < IOTYPE_DIGITAL_CONTACT || kind > IOTYPE_RELAY)
        return QStringLiteral("is not a channel kind 1 to 9");
    if (channelTakesKind(allowed, static_cast<int>(kind)))
        return QString();
    // The refusal names the choices: with kinds 1 and 2 offered it ends in "(it offers: 1, 2)",
    // with an empty list in "none".
    QStringList offered;
    for (const int k : offeredChannelKinds(allowed))
        offered << QString::number(k);
    return QStringLiteral("is a kind the channel's hardware does not offer (it offers: %1)")
        .arg(offered.isEmpty() ? QStringLiteral("none") : offered.join(QStringLiteral(", ")));
}

QString channelNumberMisfit(qint64 number, int channel)
{
    return number == channel ? QString() : QStringLiteral("does not name channel %1").arg(channel);
}

// The body, schema, batch and unit map are held as references, so they have to outlive the reader.
IoChannelReader::IoChannelReader(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch,
                                 const QMap<int, QString> &tempUnitTypes)
    : m_body(body)
    , m_schema(schema)
    , m_batch(batch)
    , m_tempUnitTypes(tempUnitTypes)
    , m_members(body, schema, batch)
{
}

bool IoChannelReader::take(int channel)
{
    if (!checkChannelNumber(channel))
        return false;
    // Asked before any kind is put, so it gives the pair as it stands before this body. Together
    // with partner below it tells a new pair from one that stays and from one that is left.
    const int formerPartner = pairedChannel(channel);
    std::optional<int> kind;
    if (!takeKind(channel, kind))
        return false;

    // The pair the channel belongs to with its new kind; a pair's settings channel is its higher one.
    const int partner = pairedChannelFor(channel, kind.value_or(storedKind(channel)), getQStringSettingValue(KEY_HWTYPE),
                                         getUint8SettingValue(KEY_HWREVISION));
    const bool paired = isChannel(partner);
    // For channel 2 with partner 3 the list becomes {3, 2}. placeKinds() takes index 0 as the
    // higher and index 1 as the lower channel, so this order has to stay.
    const int settings = paired ? qMax(channel, partner) : channel;
    m_settingsChannels = {settings};
    if (paired)
        m_settingsChannels.append(qMin(channel, partner));
    const int settingsKind = placeKinds(channel, kind, paired);
    // The number differs between the two channels of a pair, so it cannot go through
    // putSettingNumber(), which gives both the same value.
    for (int c : qAsConst(m_settingsChannels))
        putNumber(c, ChNr, c);

    // The group is built anew for each receiving channel, because its rows carry that channel's
    // own keys.
    for (int c : qAsConst(m_settingsChannels)) {
        if (!m_members.take(ioChannelMembers(c)))
            return false;
    }
    if (!takeDeltaT(channel, settings, settingsKind) || !takeScale(settings, settingsKind) ||
        !takeUnit(channel, settings, settingsKind))
        return false;

    // The contact is read as a voltage when the channel counts pulses of a voltage input.
    const QString puls = memberNameOf(m_schema, key(settings, Puls));
    // Stays empty when the body has neither puls nor a kind; the stored contact type then stands
    // and is what checkAcdc() compares with.
    std::optional<int> acdc;
    if (m_body.contains(puls) || kind) {
        // The body's puls goes before the stored one, and a value that is no whole number counts
        // as 0. Counting pulses on a digital voltage input gives 1; the same puls on any other
        // kind, or no counting, gives 0.
        const bool counts = m_body.contains(puls) ? wholeNumber(m_body.value(puls)).value_or(0) > 0
                                                  : getUint8SettingValue(key(settings, Puls)) > 0;
        acdc = counts && settingsKind == IOTYPE_DIGITAL_VOLTAGE ? 1 : 0;
        putSettingNumber(Acdc, *acdc);
    }
    // For a channel that was in a pair, the value its document showed is looked up at the former
    // partner, otherwise at the channel itself.
    const int shownChannel = isChannel(formerPartner) ? formerPartner : channel;
    if (!checkAcdc(channel, getUint8SettingValue(key(shownChannel, Acdc)),
                   acdc.value_or(getUint8SettingValue(key(settings, Acdc)))))
        return false;

    if (paired) {
        m_partner = static_cast<quint8>(partner);
        // Only a pair that is newly formed has its delay raised; one that stays keeps what the
        // body or the store says. A body with delay 30, or with none, gets 60 on both channels,
        // while 90 stands.
        if (!isChannel(formerPartner)) {
            const QString delay = memberNameOf(m_schema, key(settings, Delay));
            if (wholeNumber(m_body.value(delay)).value_or(0) < lowestDelayOfAPair)
                putSettingNumber(Delay, lowestDelayOfAPair);
        }
    } else if (isChannel(formerPartner)) {
        // The former partner is reported as well, since leavePair() changes its settings and the
        // unit has to be sent them.
        m_partner = static_cast<quint8>(formerPartner);
        leavePair(formerPartner);
    }
    // leavePair() returns nothing, so a text refused in there can be noticed only by this test.
    return m_members.refusal().isEmpty();
}

// For a pair, m_settingsChannels must already hold both channels. Kinds that are stored as wanted
// are not written again.
int IoChannelReader::placeKinds(int channel, const std::optional<int> &kind, bool paired)
{
    if (!paired) {
        if (kind && *kind != storedKind(channel))
            putNumber(channel, IoType, *kind);
        return kind.value_or(storedKind(channel));
    }
    // Whichever of the two kinds the body names, a pair is stored one way only.
    const int higher = m_settingsChannels.at(0);
    const int lower = m_settingsChannels.at(1);
    if (storedKind(higher) != IOTYPE_PT100_THIRD_WIRE)
        putNumber(higher, IoType, IOTYPE_PT100_THIRD_WIRE);
    if (storedKind(lower) != IOTYPE_PT100_3WIRE)
        putNumber(lower, IoType, IOTYPE_PT100_3WIRE);
    // The settings channel is the higher one, so its kind decides how the pair's values are read,
    // even if the body named the other kind.
    return IOTYPE_PT100_THIRD_WIRE;
}

bool IoChannelReader::checkChannelNumber(int channel)
{
    // This test has to come before any key is formed: key() does not check its channel, and
    // channel 8 would give 5801, past the rows of the eight channels.
    if (!isChannel(channel))
        return m_members.refuse(QString(), QStringLiteral("the channel number %1 is not 0 to 7").arg(channel));
    // The caller takes the number from the body; a body that names another channel is confused.
    const QString name = memberNameOf(m_schema, key(channel, ChNr));
    const auto found = m_body.constFind(name);
    if (found == m_body.constEnd())
        return true;
    // A value that is no whole number becomes -1, which matches no channel and is refused like a
    // wrong number.
    const QString misfit = channelNumberMisfit(wholeNumber(found.value()).value_or(-1), channel);
    return misfit.isEmpty() || m_members.refuse(name, misfit);
}

// Compares only and writes nothing. If the stored type is 0 and this body turns it into 1, both 0
// and 1 pass; a body without the member passes too.
bool IoChannelReader::checkAcdc(int channel, int shown, int after)
{
    const QString name = memberNameOf(m_schema, key(channel, Acdc));
    const auto found = m_body.constFind(name);
    if (found == m_body.constEnd())
        return true;
    const std::optional<qint64> sent = wholeNumber(found.value());
    if (sent && (*sent == shown || *sent == after))
        return true;
    return m_members.refuse(name, QStringLiteral("follows from puls and ioType and is not set: it is %1 after this change")
                                      .arg(after));
}

// Leaves kind empty when the body has no such member, which take() reads as keeping the stored
// kind. It is set only after the checks have passed.
bool IoChannelReader::takeKind(int channel, std::optional<int> &kind)
{
    kind.reset();
    const QString name = memberNameOf(m_schema, key(channel, IoType));
    const auto found = m_body.constFind(name);
    if (found == m_body.constEnd())
        return true;
    const std::optional<qint64> whole = wholeNumber(found.value());
    if (!whole)
        return m_members.refuse(name, QStringLiteral("is not a whole number"));
    // A channel that the hardware lacks has no kind, and its document may come back as it is.
    // The kinds offered are those of the web's choice list for the channel.
    const QString misfit = channelKindMisfit(*whole, storedKind(channel) == IOTYPE_NONE,
                                             allowedChannelKinds(getQStringSettingValue(KEY_HWTYPE), channel));
    if (!misfit.isEmpty())
        return m_members.refuse(name, misfit);
    // Only 0 to 9 can get here, so the narrowing to int loses nothing.
    kind = static_cast<int>(*whole);
    return true;
}

bool IoChannelReader::takeDeltaT(int channel, int settings, int settingsKind)
{
    std::optional<QString> deltaT;
    // No value means that the member is absent or that it was refused; the refusal text tells the
    // two apart.
    if (!text(settings, DeltaT, deltaT) || !deltaT)
        return m_members.refusal().isEmpty();
    const QString name = memberNameOf(m_schema, key(settings, DeltaT));
    bool ok = false;
    qint32 stored = 0;
    if (isPt100Kind(settingsKind)) {
        // The resistance of a PT100 does not rise evenly with temperature, so the stored
        // difference depends on where the channel reads now. The reading is that of the body's
        // channel, not of the settings channel.
        const double delta = deltaT->toDouble(&ok);
        if (!ok || !pt100DeltaToStored(presentTemperature(channel), delta, stored))
            return m_members.refuse(name, QStringLiteral("is no temperature difference the present reading allows"));
    } else {
        stored = textToMilliValue(*deltaT, &ok);
        if (!ok)
            return m_members.refuse(name, QStringLiteral("is not a number"));
    }
    putSettingNumber(DeltaT, stored);
    return true;
}

bool IoChannelReader::takeScale(int settings, int settingsKind)
{
    // These six are stored as thousandths whatever the kind is: 12.5 becomes 12500.
    for (Offset offset : {ThresholdActive1, ThresholdIdle1, ThresholdActive2, ThresholdIdle2, UnitMinScope, UnitMaxScope}) {
        std::optional<qint32> value;
        if (!milliText(settings, offset, value))
            return false;
        if (value)
            putSettingNumber(offset, *value);
    }
    // The raw ends of the scale: converter counts in thousandths, or for a PT100 the
    // resistances (hundredths of an ohm) of the temperatures given.
    const bool pt100 = isPt100Kind(settingsKind);
    for (Offset offset : {MinScope, MaxScope}) {
        std::optional<QString> value;
        if (!text(settings, offset, value))
            return false;
        if (!value)
            continue;
        const QString name = memberNameOf(m_schema, key(settings, offset));
        bool ok = false;
        qint64 raw = 0;
        if (pt100) {
            const double degrees = value->toDouble(&ok);
            ok = ok && std::isfinite(degrees);
            raw = ok ? temperatureTextToRaw(*value, QString()) : 0;
        } else {
            raw = textToMilliValue(*value, &ok);
        }
        // Has to come before the range test: a PT100 text that failed leaves raw at 0, which that
        // test would let through.
        if (!ok)
            return m_members.refuse(name, QStringLiteral("is not a number"));
        if (raw < 0 || raw > maxRawScale)
            return m_members.refuse(name, pt100 ? QStringLiteral("is a temperature beyond the PT100 scale")
                                                : QStringLiteral("is out of range 0 to 65.535"));
        putSettingNumber(offset, raw);
    }
    return true;
}

bool IoChannelReader::takeUnit(int channel, int settings, int settingsKind)
{
    std::optional<QString> unit;
    if (!text(settings, Unit, unit) || !unit)
        return m_members.refusal().isEmpty();
    // A unit is present only if text() found this row, so the row can be used in the refusals
    // below.
    const SchemaEntry *row = m_schema.row(key(settings, Unit));
    const QString misfit = row ? textMisfit(*row, *unit) : QString();
    if (!misfit.isEmpty())
        return m_members.refuse(memberName(*row), misfit);
    if (!isPt100Kind(settingsKind))
        return putSettingText(Unit, *unit);
    // A PT100 channel measures in the unit of every temperature the unit shows, the symbol
    // its document shows. A body that makes the channel one may bring back the unit that the
    // document showed for the kind before.
    const QString symbol = temperatureSymbol(m_tempUnitTypes);
    // A channel stored with the unit V that becomes a PT100 may send V back. It is accepted, but
    // the temperature symbol is what gets written.
    const bool shownBefore = !isPt100Kind(storedKind(channel)) && *unit == getQStringSettingValue(key(channel, Unit));
    if (*unit != symbol && !shownBefore)
        return m_members.refuse(memberName(*row), QStringLiteral("is not \"%1\", the symbol of the temperature unit").arg(symbol));
    return putSettingText(Unit, symbol);
}

// True with an empty value means that the member is absent; false means that it was refused.
bool IoChannelReader::milliText(int settings, Offset offset, std::optional<qint32> &value)
{
    value.reset();
    std::optional<QString> text;
    // The local variable hides the method of the same name, hence this->.
    if (!this->text(settings, offset, text))
        return false;
    if (!text)
        return true;
    bool ok = false;
    const int milli = textToMilliValue(*text, &ok);
    if (!ok)
        return m_members.refuse(memberNameOf(m_schema, key(settings, offset)), QStringLiteral("is not a number"));
    value = milli;
    return true;
}

// A key that the schema lacks counts as absent, so such a member in the body is passed over and
// not refused.
bool IoChannelReader::text(int settings, Offset offset, std::optional<QString> &value)
{
    value.reset();
    const SchemaEntry *row = m_schema.row(key(settings, offset));
    return !row || m_members.text(*row, value);
}

// Does nothing for a key the schema lacks, so callers need not ask which settings the unit's
// version has.
void IoChannelReader::putNumber(int channel, Offset offset, qint64 value)
{
    if (const SchemaEntry *row = m_schema.row(key(channel, offset)))
        m_batch.add(*row, numberBytes(*row, value));
}

bool IoChannelReader::putText(int channel, Offset offset, const QString &value)
{
    const SchemaEntry *row = m_schema.row(key(channel, offset));
    return !row || m_members.addText(*row, value, memberName(*row));
}

// Needs m_settingsChannels filled, so it can be used only after take() has settled the pair.
void IoChannelReader::putSettingNumber(Offset offset, qint64 value)
{
    for (int c : qAsConst(m_settingsChannels))
        putNumber(c, offset, value);
}

bool IoChannelReader::putSettingText(Offset offset, const QString &value)
{
    for (int c : qAsConst(m_settingsChannels)) {
        if (!putText(c, offset, value))
            return false;
    }
    return true;
}

// The former partner is not among m_settingsChannels, so its rows are put one by one. Channel 3
// becomes a contact input named "Input 4", as names count from 1.
void IoChannelReader::leavePair(int former)
{
    if (storedKind(former) != IOTYPE_DIGITAL_CONTACT)
        putNumber(former, IoType, IOTYPE_DIGITAL_CONTACT);
    putText(former, IoName, QObject::tr("Input %1").arg(former + 1));
    putNumber(former, Delay, formerPartnerDelay);
    putNumber(former, Nonc, formerPartnerNonc);
}
