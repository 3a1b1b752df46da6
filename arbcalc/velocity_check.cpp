// The mean water velocity of one pipe section from its flow and the pipe's
// inner diameter, with the user's choice to go on above 10 m/s.
#include "arbcalc/arbrun.h"
#include "platform/files.h"
#include "platform/host.h"
#include "tables/pipe_lookup.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::arb {

// Returns Stop only when the user answers No past 10 m/s; an undetermined diameter leaves through
// refuse() before any velocity is written.
StageEnd VelocityCheck(ArbRun& run, std::size_t k, double flow) {
  Form4State& s = run.s;
  auto& row = s.imported.SectionTable[k];
  // A "*" in the section's pipe text selects the second pipe table, whose 1-based row number
  // stands in column 8.
  const bool second = row[3].is_text && contains(row[3].text, L"*");
  const double table_row = row[8].number_value();
  const PipeTable& table = second ? s.imported.SecondPipeTable : s.imported.MainPipeTable;
  double d = 0;
  // A main-table pipe with no row number is looked up by its pipe text in the lookup file instead.
  if (!second && table_row <= 0) {
    d = tables::lookup_pipe_inner_diameter(sys::resolve(tables::kPipeLookupFile), row[3].str());
  } else if (table_row >= 1 && table_row <= static_cast<double>(table.rows.size())) {
    // Inner diameter is outer less both walls, e.g. 57 − 2·3.5 = 50.
    const PipeRow& p = table.rows[static_cast<std::size_t>(table_row) - 1];
    d = p.outer - 2 * p.wall;
  }
  // Written as !(d > 0) so a NaN diameter is refused too, as is an out-of-range row that left d at
  // 0.
  if (!(d > 0))
    return refuse(L"Внутренний диаметр трубы участка" + row[1].text + L" (" + trim(row[3].str()) +
                      L") не определен. Расчет прерван.",
                  L"Остановка расчета из-за ошибки");
  // For flow 2 and d 50: 1273.237·2/2500 ≈ 1.019, rounded half-even to one decimal gives 1.0.
  const double v = round_half_even(1273.237 * flow / (d * d), 1);
  row[9] = Cell::number(v);
  if (v > 10 &&
      ui::msg_box(L"Недопустимая скорость движения воды на участке (" + ltrim(row[1].text) + L") -" + num_text(v) +
                      L" м/с. Продолжить расчет?",
                  ui::MsgButtons::YesNo, ui::MsgIcon::Critical, L"Предупреждение об ошибке", 1) == ui::MsgResult::No) {
    s.run.CalculationEndedFlag = true;
    return StageEnd::Stop;
  }
  return StageEnd::Continue;
}

}  // namespace dorv::arb
