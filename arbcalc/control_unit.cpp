// The control unit and the results the form shows: the valve's loss
// coefficient (typed, or looked up in klap.inf by type and diameter), the
// flow and the two heads around the control unit, every outlet's free head
// and flow with the sums per kind, and the design results of each group.
#include <cmath>
#include <limits>

#include "arbcalc/arbrun.h"
#include "platform/files.h"
#include "platform/host.h"
#include "tables/valve_file.h"
#include "storage/line_file.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::arb {
namespace {

// Title of each message here that stops the run on inconsistent network or solver data.
const wchar_t* const kStopTitle = L"Остановка расчета из-за ошибки";

// " 0.45" for a value between 0 and 1, the number text otherwise.
std::wstring result_text(double v) { return v > 0 && v < 1 ? L" 0" + num_text_trim(v) : num_text(v); }
// A blank, then the value with "0" before a leading point.
std::wstring design_text(double v) { return L" " + zero_before_point(num_text_trim(v)); }

// A coefficient above 0 typed in Text15 is used as is. Otherwise the valve is looked up by name
// and by the diameter already in ValveDiameter, and the chosen size's text replaces Text15. Either
// way, the loss is the coefficient times the square of the flow in column 3 of answer row 0.
StageEnd valve_lookup(ArbRun& run, const std::wstring& lookup_name) {
  NetworkFormTexts& f = run.f;
  Form4State& s = run.s;
  const double typed = num_value(f.Text15);
  if (typed > 0) {
    s.run.ValveCoefficient = typed;
  } else {
    s.run.ValveTypeName = lookup_name;
    // An unreadable klap.inf is read as having no lines instead of letting FileError escape.
    const auto lines = [] {
      try {
        return read_lines(sys::resolve(tables::kValveFile));
      } catch (const FileError&) {
        return std::vector<std::wstring>{};
      }
    }();
    const auto sizes = tables::valve_sizes(lines, s.run.ValveTypeName);
    if (!sizes)
      return refuse(L"Клапан узла управления \"" + s.run.ValveTypeName +
                        L"\" отсутствует в файле клапанов klap.inf. Укажите коэффициент потерь или тип клапана "
                        L"из файла klap.inf.",
                    L"Клапан узла управления");
    const double wanted = num_value(s.run.ValveDiameter);
    // Written as a negation so that a NaN diameter is refused too; a diameter of 1 or less counts
    // as unknown.
    if (!(wanted > 1))
      return refuse(L"Диаметр клапана узла управления не определен: диаметр трубы у узла управления неизвестен. "
                    L"Укажите в окне \"Клапан\" коэффициент потерь клапана.",
                    L"Клапан узла управления");
    const auto chosen = tables::choose_valve_size(*sizes, wanted);
    if (!chosen)
      return refuse(L"Данные клапана, указанного в окне \"Клапан\", отсутствуют в базе данных программы!",
                    L"Предупреждение");
    s.run.ValveCoefficient = num_value(*chosen);
    // With this text in Text15, the next run reads a typed coefficient above 0 and skips the
    // lookup.
    f.Text15 = *chosen;
  }
  const double q = s.run.AnswerRows[0][3].number_value();
  // For example, a coefficient of 0.002 and a flow of 30 give a loss of 0.002 × 900 = 1.8.
  s.run.ValveLoss = s.run.ValveCoefficient * q * q;
  return StageEnd::Continue;
}

}  // namespace

// Takes the head before the control unit and the valve diameter, sizes the valve loss and fills
// the head and flow results. It then derives each outlet's free head and flow from the solver's
// answer, along with the per-kind sums and least values. A refusal returns Stop with the outlet
// rows possibly part written.
StageEnd control_unit_and_results(ArbRun& run) {
  NetworkFormTexts& f = run.f;
  Form4State& s = run.s;
  std::wstring lookup_name;
  double head_before = 0;
  if (s.imported.ControlUnitOnSection) {
    const std::wstring start = trim(s.imported.ControlUnitSectionStart), end = trim(s.imported.ControlUnitSectionEnd);
    s.printout.ControlUnitSectionRow = 0;
    // The loop ends at the first match, and the section may be named in either order: start 3 and
    // end 7 match 3-7 or 7-3.
    for (std::size_t k = 1; k < s.imported.SectionTable.size() && s.printout.ControlUnitSectionRow == 0; ++k) {
      const std::wstring name = trim(s.imported.SectionTable[k][1].text);
      if (name == start + L"-" + end || name == end + L"-" + start) s.printout.ControlUnitSectionRow = static_cast<int>(k);
    }
    if (s.printout.ControlUnitSectionRow == 0)
      return refuse(L"Участок узла управления " + start + L"-" + end + L" отсутствует в сети. Произведите обработку "
                    L"расчетной схемы заново.",
                    kStopTitle);
    const auto& row = s.imported.SectionTable[static_cast<std::size_t>(s.printout.ControlUnitSectionRow)];
    head_before = std::max(row[5].number_value(), row[6].number_value());
    const std::wstring valve = f.Text15;
    const std::size_t dash = valve.find(L'-');
    // The size is the number after the first dash, or the whole text when there is no dash.
    const double typed = num_value(dash == std::wstring::npos ? valve : valve.substr(dash + 1));
    // A type name without its size: the valve takes the size of the pipe
    // it sits on.
    s.run.ValveDiameter = typed > 1 ? num_text(typed) : row[3].str();
    lookup_name = valve_text(valve);
  } else {
    lookup_name = trim(f.Text15);
    head_before = run.InletHead;
    // When several nodes have network index 0, the last one's column 7 sets the diameter.
    for (std::size_t i = 1; i < s.imported.NodeTable.size(); ++i)
      if (s.imported.NodeTable[i][2].number_value() == 0) s.run.ValveDiameter = s.imported.NodeTable[i][7].str();
  }
  // Must follow the branches above, because the lookup reads the ValveDiameter they set.
  if (valve_lookup(run, lookup_name) == StageEnd::Stop) return StageEnd::Stop;

  // On a section, the inlet head is shown as is, with the section's head before the unit beside
  // it. Otherwise the valve loss is added to the inlet head.
  if (s.imported.ControlUnitOnSection) {
    f.Text5[2] = result_text(round_half_even(run.InletHead, 2));
    f.Text5[1] = result_text(head_before);
  } else {
    f.Text5[2] = result_text(round_half_even(run.InletHead + s.run.ValveLoss, 2));
    f.Text5[1] = result_text(round_half_even(run.InletHead, 2));
  }
  f.Text5[0] = result_text(round_half_even(run.InletFlow, 2));

  // Outlets: free head and flow, sums and smallest values per kind.
  std::array<double, 4> sum{};
  // Infinity marks a kind with no outlet, and the result blocks below test for it.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  std::array<double, 4> least_head{kNone, kNone, kNone, kNone}, least_flow{kNone, kNone, kNone, kNone};
  for (std::size_t k = 1; k < s.imported.OutletTable.size() && k < s.imported.OutletListSize; ++k) {
    auto& row = s.imported.OutletTable[k];
    const double n = num_value(row[1].str());
    // A node number outside the node table gives -1, which the check below refuses.
    const double network = n >= 1 && n < static_cast<double>(s.imported.NodeTable.size())
                               ? s.imported.NodeTable[static_cast<std::size_t>(n)][2].number_value()
                               : -1;
    if (network < 0 || network >= static_cast<double>(s.run.AnswerRows.size()))
      return refuse(L"В ответе программы расчета нет напора у оросителя в узле " + trim(row[1].str()) + L".",
                    kStopTitle);
    const double z = s.imported.NodeTable[static_cast<std::size_t>(n)][3].number_value();
    // Example: a solved head of 45.30 at a node whose z is 12.00 gives a free head of 33.30.
    const double h = round_half_even(s.run.AnswerRows[static_cast<std::size_t>(network)][2].number_value() - z, 2);
    row[2] = Cell::of_text(num_text(h));
    const std::wstring& t = row[1].text;
    // Uses the same letter test as kinds_present: a name holding several letters takes the first
    // of д, п, с in that order.
    const int kind = contains(t, L"д") ? kDelugeKind : contains(t, L"п") ? kFireCockKind : contains(t, L"с") ? kRackKind
                                                                                                              : kMainKind;
    // The refusal comes after row[2] is written, so the table keeps this head.
    if (h < 0)
      return refuse(L"Напор у оросителя в узле " + trim(t) + L" отрицателен (" + trim(num_text(h)) +
                        L" м в.ст.): сеть не обеспечивает расход через него. Расчет прерван.",
                    kStopTitle);
    // The head is read back from the rounded text, so the flow matches the shown head. For
    // example, K 0.47 and a head of 16 with a factor of 1 give 1.88.
    const double q = round_half_even(
        s.imported.OutletDataInFile[static_cast<std::size_t>(kind)].k * std::sqrt(num_value(row[2].text)) * s.run.BalanceFactor, 2);
    row[3] = Cell::of_text(num_text(q));
    const auto i = static_cast<std::size_t>(kind);
    sum[i] += q;
    least_head[i] = std::min(least_head[i], num_value(row[2].text));
    least_flow[i] = std::min(least_flow[i], num_value(row[3].text));
  }
  s.printout.MainFlowSum = sum[kMainKind];
  s.printout.RackFlowSum = sum[kRackKind];
  s.printout.DelugeFlowSum = sum[kDelugeKind];
  s.printout.FireCockFlowSum = sum[kFireCockKind];

  // Least flow over the area is written into field. It returns false, leaving field untouched,
  // when the area is not above 0. Example: 1.88 over 12 at 2 decimals gives 0.16.
  auto intensity = [&](int kind, const std::wstring& area, int decimals, std::wstring& field) {
    const double a = num_value(area);
    if (a <= 0) return false;
    field = design_text(round_half_even(least_flow[static_cast<std::size_t>(kind)] / a, decimals));
    return true;
  };
  if (least_head[kMainKind] != kNone) {
    if (!intensity(kMainKind, f.Text1[1], 2, f.Text20))
      return refuse(L"Не задана площадь, защищаемая одним основным спринклером. Расчет прерван.", kStopTitle);
    f.Text21 = design_text(least_head[kMainKind]);
  }
  if (least_head[kRackKind] != kNone) {
    if (!intensity(kRackKind, f.Text17, 3, f.Text22))
      return refuse(L"Не задана площадь, защищаемая одним внутристеллажным спринклером. Расчет прерван.", kStopTitle);
    f.Text23 = design_text(least_head[kRackKind]);
  }
  // Deluge heads and fire cocks show their least flow and least head without an area.
  if (least_head[kDelugeKind] != kNone) {
    f.Text24 = design_text(least_flow[kDelugeKind]);
    f.Text25 = design_text(least_head[kDelugeKind]);
  }
  if (least_head[kFireCockKind] != kNone) {
    f.Text26 = design_text(least_flow[kFireCockKind]);
    f.Text27 = design_text(least_head[kFireCockKind]);
  }
  return StageEnd::Continue;
}

}  // namespace dorv::arb
