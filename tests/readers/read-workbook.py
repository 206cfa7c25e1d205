#!/usr/bin/python3
# Prints an .xlsx workbook as JSON, read with openpyxl (an independent
# reader): per sheet its name, the frozen cell, the autofilter, the number
# formats of the second row, the column widths and every cell; date-times as
# "YYYY-MM-DD HH:MM:SS.mmm" (openpyxl gives microseconds), empty cells null.
import datetime
import json
import sys

import openpyxl


def cell_value(value):
    if isinstance(value, datetime.datetime):
        return "%s.%03d" % (value.strftime("%Y-%m-%d %H:%M:%S"), round(value.microsecond / 1000))
    if isinstance(value, datetime.timedelta):
        return {"seconds": value.total_seconds()}
    if isinstance(value, datetime.time):
        return value.isoformat()
    return value


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        rows = [[cell_value(c) for c in row] for row in sheet.iter_rows(values_only=True)]
        second = [c.number_format for c in sheet[2]] if sheet.max_row >= 2 else []
        widths = {key: dim.width for key, dim in sheet.column_dimensions.items()}
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "autofilter": sheet.auto_filter.ref,
            "formats": second,
            "widths": widths,
            "rows": rows,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


main()
