# Font metrics of the 14 standard PDF fonts for the PDF writer, as
# <program folder>/fonts/<standard name>.afm. They are the metric-compatible
# URW base35 fonts of Debian's fonts-urw-base35 (AGPL-3 with the font
# exception), copied unchanged at build time and never committed.
set(RYN_URW_AFM_DIR "/usr/share/fonts/type1/urw-base35" CACHE PATH "Folder of the URW base35 .afm files")

set(_ryn_std_fonts
  "Courier=NimbusMonoPS-Regular"
  "Courier-Bold=NimbusMonoPS-Bold"
  "Courier-Oblique=NimbusMonoPS-Italic"
  "Courier-BoldOblique=NimbusMonoPS-BoldItalic"
  "Helvetica=NimbusSans-Regular"
  "Helvetica-Bold=NimbusSans-Bold"
  "Helvetica-Oblique=NimbusSans-Italic"
  "Helvetica-BoldOblique=NimbusSans-BoldItalic"
  "Times-Roman=NimbusRoman-Regular"
  "Times-Bold=NimbusRoman-Bold"
  "Times-Italic=NimbusRoman-Italic"
  "Times-BoldItalic=NimbusRoman-BoldItalic"
  "Symbol=StandardSymbolsPS"
  "ZapfDingbats=D050000L")

set(_ryn_font_outputs)
foreach(pair IN LISTS _ryn_std_fonts)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 std_name)
  list(GET parts 1 urw_name)
  set(src "${RYN_URW_AFM_DIR}/${urw_name}.afm")
  set(dst "${RYN_PROGRAM_DATA_DIR}/fonts/${std_name}.afm")
  if(NOT EXISTS "${src}")
    message(WARNING "Font metrics ${src} not found (install fonts-urw-base35 with scripts/install-deps); "
                    "the PDF writer will have no ${std_name} metrics.")
    continue()
  endif()
  add_custom_command(OUTPUT "${dst}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${RYN_PROGRAM_DATA_DIR}/fonts"
    COMMAND ${CMAKE_COMMAND} -E copy "${src}" "${dst}"
    DEPENDS "${src}"
    COMMENT "Font metrics ${std_name}.afm"
    VERBATIM)
  list(APPEND _ryn_font_outputs "${dst}")
endforeach()
add_custom_target(ryn_pdf_fonts ALL DEPENDS ${_ryn_font_outputs})
