#!/usr/bin/env python3
# Makes the workbooks of the import tests the way users get them: a sheet
# written here in the open flat spreadsheet format, then saved by the
# spreadsheet program itself as .xls, as .xlsx and as comma-separated text
# "as shown". Run once (it needs libreoffice-calc-nogui); the files it
# makes are kept beside it and the tests read only those.
#
#   python3 make-workbooks.py          (in this folder)
import os, subprocess, sys, tempfile, shutil
from xml.sax.saxutils import escape
long1 = ''.join('长文本%04d段abc,' % i for i in range(900))   # 9900 chars
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
 'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
 'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
 'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
 'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
 'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" ')
def s(t): return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(t)
def ml(lines): return '<table:table-cell office:value-type="string">%s</table:table-cell>' % ''.join('<text:p>%s</text:p>' % escape(l) for l in lines)
def empty_text(): return '<table:table-cell office:value-type="string"><text:p/></table:table-cell>'
def n(v, st=None): return '<table:table-cell %soffice:value-type="float" office:value="%s"/>' % (('table:style-name="%s" ' % st) if st else '', v)
def pct(v): return '<table:table-cell table:style-name="cePct" office:value-type="percentage" office:value="%s"/>' % v
def cur(v): return '<table:table-cell table:style-name="ceCur" office:value-type="currency" office:currency="CNY" office:value="%s"/>' % v
def d(v, st='ceDate'): return '<table:table-cell table:style-name="%s" office:value-type="date" office:date-value="%s"/>' % (st, v)
def t(v, st='ceTime'): return '<table:table-cell table:style-name="%s" office:value-type="time" office:time-value="%s"/>' % (st, v)
def f(formula, vt='float', val=None, st=None):
    a = ' office:value-type="%s"' % vt
    body = ''
    if val is not None:
        if vt == 'float': a += ' office:value="%s"' % val
        else: body = '<text:p>%s</text:p>' % escape(val)
    return '<table:table-cell %stable:formula="of:%s"%s>%s</table:table-cell>' % (('table:style-name="%s" ' % st) if st else '', escape(formula, {'"': '&quot;'}), a, body)
def b(v): return '<table:table-cell table:style-name="ceBool" office:value-type="boolean" office:boolean-value="%s"/>' % ('true' if v else 'false')
def row(*cells): return '<table:table-row>%s</table:table-row>' % ''.join(cells)
styles = '''<office:automatic-styles>
<number:date-style style:name="NDate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="NDateTime"><number:year number:style="long"/><number:text>/</number:text><number:month/><number:text>/</number:text><number:day/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
<number:time-style style:name="NTime"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
<number:time-style style:name="NDur" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<number:percentage-style style:name="NPct"><number:number number:decimal-places="1" number:min-decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:currency-style style:name="NCur"><number:currency-symbol number:language="zh" number:country="CN">¥</number:currency-symbol><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<number:number-style style:name="NInt"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>
<number:boolean-style style:name="NBool"><number:boolean/></number:boolean-style>
<style:style style:name="ceDate" style:family="table-cell" style:data-style-name="NDate"/>
<style:style style:name="ceDateTime" style:family="table-cell" style:data-style-name="NDateTime"/>
<style:style style:name="ceTime" style:family="table-cell" style:data-style-name="NTime"/>
<style:style style:name="ceDur" style:family="table-cell" style:data-style-name="NDur"/>
<style:style style:name="cePct" style:family="table-cell" style:data-style-name="NPct"/>
<style:style style:name="ceCur" style:family="table-cell" style:data-style-name="NCur"/>
<style:style style:name="ceInt" style:family="table-cell" style:data-style-name="NInt"/>
<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="ceBool" style:family="table-cell" style:data-style-name="NBool"/>
</office:automatic-styles>'''
goods = [
 row(*[s(h) for h in ['编号','名称','价格','备注','日期','时间','时长','比例','金额','公式数','公式文本','是否','错误','身份证号','空文本']]),
 row(s('G1'), s('电缆'), n(12.5), s(long1), d('2024-03-05'), t('PT14H30M00S'), t('PT25H30M00S','ceDur'), pct(0.125), cur(1234567.89),
     f('[.C2]*2','float',25), f('[.A2]&"-"&[.B2]','string','G1-电缆'), b(True), f('1/0','float',None), n('110101199003075000','ceInt'), empty_text()),
 row(s('G2'), s('开关'), n(6), ml(['多行','备注']), d('2024-03-06T10:15:30','ceDateTime'), t('PT09H05M00S'), t('PT01H00M15S','ceDur'), pct(1), cur(-12),
     f('[.C3]+0.1','float',6.1), f('IF([.C3]>5;"";"便宜")','string',''), b(False), f('NA()','float',None), n('9007199254740992'), s('x')),
 row(s('G3'), empty_text(), n(1.005,'ce2'), s('=SUM(1,2)'), s(''), s(''), s(''), s(''), s(''), f('0.1+0.2','float',0.30000000000000004)),
 row(),
 row(s('G5'), s('尾部'), n(-7), s('@备注')),
]
dates = [
 row(s('日期'), s('说明')),
 row(d('1899-12-30'), s('零日')),
 row(d('1900-01-01'), s('第一天')),
 row(d('1900-02-28'), s('二月末')),
 row(d('1900-03-01'), s('三月一日')),
 row(d('2024-02-29T14:30:00','ceDateTime'), s('闰日')),
]
def table(name, rows): return '<table:table table:name="%s">%s</table:table>' % (name, ''.join(rows))
doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">%s<office:body><office:spreadsheet>%s%s</office:spreadsheet></office:body></office:document>\n'
       % (NS, styles, table('商品', goods), table('日期', dates)))

here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as tmp:
    fods = os.path.join(tmp, 'lo-workbook.fods')
    open(fods, 'w', encoding='utf-8').write(doc)
    for target in ('xls', 'xlsx', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true'):
        subprocess.run(['soffice', '--headless', '--convert-to', target, '--outdir', tmp, fods], check=True,
                       stdout=subprocess.DEVNULL)
    for ext in ('xls', 'xlsx', 'csv'):
        shutil.copy(os.path.join(tmp, 'lo-workbook.' + ext), here)
