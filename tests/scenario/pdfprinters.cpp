/*
 * Sends the next print job to a PDF file instead of the listed printer. send_next_job_to builds a
 * NextJob around a Qt PDF device and marks its path pending. While a path is pending, device()
 * hands out the newest job. Printing through that job clears the pending path, so later calls get
 * the listed printer's device again.
 */
#include "tests/scenario/pdfprinters.h"

#include "qtfront/qtprint.h"

namespace dorv::scenario {

// The PDF back end for one document; the list goes back to recording once
// it has been sent.
class ScenarioPrinters::NextJob : public ui::PrintDevice {
 public:
  NextJob(ScenarioPrinters& list, const std::filesystem::path& file, Paper paper)
      : list_(list),
        pdf_(front::QtPrintDevice::pdf_file([file](const ui::PrintedDocument&) { return file; },
                                            paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4)) {}
  int printable_width(int orientation) const override { return pdf_->printable_width(orientation); }
  int printable_height(int orientation) const override { return pdf_->printable_height(orientation); }
  double twips_per_pixel_x() const override { return pdf_->twips_per_pixel_x(); }
  double twips_per_pixel_y() const override { return pdf_->twips_per_pixel_y(); }
  double text_width(const std::wstring& text, const ui::Font& font) const override {
    return pdf_->text_width(text, font);
  }
  double text_height(const ui::Font& font) const override { return pdf_->text_height(font); }
  ui::PrintOutcome print(const ui::PrintedDocument& document) override {
    // Cleared before printing, so the next device() call returns the listed printer even if this
    // print fails.
    list_.pending_.reset();
    return pdf_->print(document);
  }

 private:
  ScenarioPrinters& list_;
  std::unique_ptr<front::QtPrintDevice> pdf_;
};

ScenarioPrinters::ScenarioPrinters(std::vector<std::wstring> names, int current)
    : ListedPrinters(std::move(names), current) {}

ScenarioPrinters::~ScenarioPrinters() = default;

void ScenarioPrinters::send_next_job_to(std::filesystem::path pdf, Paper paper) {
  // Jobs are only appended, never removed, so device() always serves the newest one.
  jobs_.push_back(std::make_unique<NextJob>(*this, pdf, paper));
  pending_ = std::move(pdf);
}

ui::PrintDevice* ScenarioPrinters::device(int index) {
  ui::PrintDevice* listed = ListedPrinters::device(index);
  // An index with no listed device stays null even while a PDF job is pending.
  return listed && pending_ ? jobs_.back().get() : listed;
}

}  // namespace dorv::scenario
