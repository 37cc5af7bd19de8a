/*
 * Produces the fixed pieces every served page needs: the HTML frame around a page body, the one
 * style sheet and the script of the operation sheet page. The frame links /style.css and the sheet
 * page links /sheet.js, both answered from these functions by the site's router. The script relies
 * on the ids "sheet" and "changed", the data-id and data-stamp attributes the sheet page writes,
 * and the /op/ID/stamp and /op/ID/body addresses.
 */
#include "web/pagestyle.h"
#include "web/webreply.h"

// Only the title is escaped here; body goes in unchanged, so callers escape their own text. Both
// values go to one arg() call, so a "%2" typed in the title is not replaced by the body.
QString pageFrame(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1 - Verodan</title><link rel=\"stylesheet\" href=\"/style.css\"></head>"
                          "<body>%2</body></html>\n")
        .arg(htmlEscape(title), body);
}

// Print rules hide navigation, the search form and scripts, let the scroll boxes grow so wide
// tables print whole, and keep each table row on one page.
QByteArray pageStyle()
{
    // The page itself never scrolls sideways; wide item tables scroll in their box.
    return R"css(
*{box-sizing:border-box}
body{margin:0;padding:0.6em 1em;font:16px/1.35 sans-serif;color:#111;background:#fff;max-width:100%;overflow-x:hidden}
h1{font-size:1.4em;margin:0.3em 0}
h2{font-size:1.15em;margin:1em 0 0.3em;border-bottom:2px solid #446}
h3{font-size:1em;margin:0.6em 0 0.2em}
a{color:#124f9c}
nav.top{display:flex;flex-wrap:wrap;gap:1em;align-items:center;padding:0.3em 0;border-bottom:1px solid #ccc}
#changed{color:#a30;font-weight:bold}
form.search{display:flex;gap:0.5em;margin:0.5em 0;flex-wrap:wrap}
form.search input{flex:1 1 16em;min-width:0;font-size:1em;padding:0.4em}
form.search button{font-size:1em;padding:0.4em 1em}
.scroll{overflow-x:auto;max-width:100%;-webkit-overflow-scrolling:touch}
table{border-collapse:collapse;font-size:0.92em}
th,td{border:1px solid #bbb;padding:0.25em 0.45em;text-align:left;vertical-align:top}
th{background:#e8eaf2;white-space:nowrap}
tbody tr:nth-child(even){background:#f6f6f9}
dl.heading{display:grid;grid-template-columns:repeat(auto-fill,minmax(14em,1fr));gap:0.3em 1em;margin:0.5em 0}
dl.heading div{min-width:0;overflow-wrap:anywhere}
dt{font-size:0.8em;color:#555}
dd{margin:0;font-weight:bold}
.memo{white-space:pre-wrap;overflow-wrap:anywhere;max-width:40em}
td .memo{min-width:12em}
img{max-width:100%;height:auto}
a.pic img{max-height:160px;border:1px solid #ccc;background:#fff}
nav.pages{margin:0.6em 0;display:flex;gap:1em}
li.this{font-weight:bold}
@media print{
  nav,form.search,script{display:none}
  body{font-size:11pt;padding:0}
  .scroll{overflow:visible}
  table{width:100%;page-break-inside:auto}
  tr{page-break-inside:avoid}
  a{color:#000;text-decoration:none}
  section.items{page-break-inside:auto}
}
)css";
}

// The busy flag keeps a slow reply from overlapping the next tick. A failed fetch or bad status
// only clears busy, so the next second tries again. The stamp is stored only after the body is
// replaced, so a failed body fetch is retried. The time shown is the server's "changed" value,
// else the browser's own clock as HH:mm.
QByteArray sheetScript()
{
    // Polls the sheet's stamp once a second; a new stamp brings the sheet's body
    // in place, without reloading the page.
    return R"js(
(function(){
  var main=document.getElementById('sheet');
  if(!main)return;
  var id=main.getAttribute('data-id'), stamp=main.getAttribute('data-stamp'), busy=false;
  function tick(){
    if(busy)return; busy=true;
    fetch('/op/'+id+'/stamp',{cache:'no-store',credentials:'same-origin'}).then(function(r){
      if(!r.ok)throw new Error('status '+r.status); return r.json();
    }).then(function(s){
      if(s.stamp===stamp){busy=false;return;}
      return fetch('/op/'+id+'/body',{cache:'no-store',credentials:'same-origin'}).then(function(r){
        if(!r.ok)throw new Error('status '+r.status); return r.text();
      }).then(function(html){
        main.innerHTML=html; stamp=s.stamp; main.setAttribute('data-stamp',stamp);
        var t=s.changed; if(!t){var d=new Date();t=('0'+d.getHours()).slice(-2)+':'+('0'+d.getMinutes()).slice(-2);}
        document.getElementById('changed').textContent='changed at '+t;
        busy=false;
      });
    }).catch(function(){busy=false;});
  }
  setInterval(tick,1000);
})();
)js";
}
